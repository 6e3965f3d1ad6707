#!/usr/bin/env bash
# The program's options on the real binary:
#   command_line.sh PROGRAM VERSION TITLE
# Every case runs with no display at all and Qt told to use X: a run that got
# as far as the window system would fail to connect and end with an error of
# Qt's instead, so an answer here also shows that no window was opened.
set -uo pipefail
program=$1 version=$2 title=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb
unset DISPLAY WAYLAND_DISPLAY

# Each option with its description.
help_lines='使い方: soramina \[オプション\]
-h, --help  *この使い方を表示して終了します$
-v, --version  *名前とバージョンを表示して終了します$
--check  *単語帳のファイルを調べて
-platform'

# arguments | exit status | what stdout holds (grep patterns, one a line) | what stderr holds
cases=(
  "--help|0|$help_lines|"
  "-h|0|$help_lines|"
  "--version|0|^$title $version\$|"
  "-v|0|^$title $version\$|"
  "--bogus|2||知らないオプションです: --bogus
soramina --help"
  "-x|2||知らないオプションです: -x$"
  # Named as typed, not as the first letter of a word
  "-p|2||知らないオプションです: -p$"
  "-platfrom offscreen|2||知らないオプションです: -platfrom$"
  "---x|2||知らないオプションです: ---x$"
  # Qt's own options (and their values) are Qt's
  "-platform offscreen --version|0|^$title $version\$|"
  "--platform offscreen -v|0|^$title $version\$|"
  "-style Fusion -reverse -display :99 -v|0|^$title $version\$|"
  "-style=Fusion --version|0|^$title $version\$|"
  "-qwindowtitle lesson3 -v|0|^$title $version\$|"
  "-platform|2||オプションに値がありません: -platform$"
  "-v -style|2||オプションに値がありません: -style$"
  "--version --bogus|2||--bogus"
  # One book file may be named, not two; --check needs files
  "a.csv b.csv|2||単語帳のファイルは1つだけ付けられます: a.csv b.csv"
  "--check|2||--check には調べるファイルを付けてください"
  "--version=2|2||soramina --help"
)

status=0
for case in "${cases[@]}"; do
  IFS='|' read -r args want_status want_out want_err <<<"$(printf '%s' "$case" | tr '\n' '\036')"
  want_out=$(printf '%s' "$want_out" | tr '\036' '\n')
  want_err=$(printf '%s' "$want_err" | tr '\036' '\n')
  # shellcheck disable=SC2086 # the arguments are split on purpose
  timeout 20 "$program" $args >"$work/out" 2>"$work/err"
  got=$?
  fail() { echo "soramina $args: $1"; echo "  stdout: $(cat "$work/out")"; echo "  stderr: $(cat "$work/err")"; status=1; }
  [ "$got" = "$want_status" ] || fail "exit status $got, not $want_status"
  while IFS= read -r pattern; do
    [ -z "$pattern" ] || grep -q -e "$pattern" "$work/out" || fail "stdout lacks /$pattern/"
  done <<<"$want_out"
  while IFS= read -r pattern; do
    [ -z "$pattern" ] || grep -q -e "$pattern" "$work/err" || fail "stderr lacks /$pattern/"
  done <<<"$want_err"
  # An answer goes to one stream only: the help and version to stdout, errors to stderr.
  if [ "$want_status" = 0 ]; then
    [ ! -s "$work/err" ] || fail "wrote to stderr"
  else
    [ ! -s "$work/out" ] || fail "wrote to stdout"
  fi
done
# Qt really gets the option: told to draw off screen, the program runs with no display
# at all, until it is stopped (timeout's 124), where otherwise Qt fails to connect.
timeout 5 "$program" -platform offscreen >"$work/out" 2>"$work/err"
got=$?
if [ "$got" != 124 ]; then
  echo "soramina -platform offscreen: ended with $got instead of running"; cat "$work/err"; status=1
fi
# (In a subshell whose own notice of the abort goes nowhere.)
( timeout 5 "$program" >"$work/out" 2>"$work/err"; echo $? >"$work/status" ) 2>/dev/null
got=$(cat "$work/status")
if [ "$got" = 0 ] || [ "$got" = 124 ]; then
  echo "soramina with no display: status $got, but Qt should have failed to connect"; status=1
fi
exit $status
