#!/usr/bin/env bash
# The checker on the real binary, with no display at all:
#   check_books.sh PROGRAM SAMPLE_BOOK
# Files as Excel, Google Sheets and a flashcard program save them, and broken ones;
# each case: the files, the exit status and the exact lines printed.
set -uo pipefail
program=$1 sample=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb
unset DISPLAY WAYLAND_DISPLAY
cd "$work" || exit 1

# Excel's "CSV" on Japanese Windows: code page 932, CR LF, empty trailing cells.
printf '課,英語,日本語,読み,\r\n第1課,dog,犬,ドッグ,\r\n第1課,cat,猫,キャット,\r\n第2課,sun,太陽,サン,\r\n' |
  iconv -f UTF-8 -t CP932 >excel.csv
# Excel's "Unicode text": UTF-16 little-endian with its mark, tabs.
{ printf '\xff\xfe'; printf '英語\t日本語\r\napple\tりんご\r\n"a ""big"" dog"\t大きい犬\r\n' |
  iconv -f UTF-8 -t UTF-16LE; } >unicode.txt
# Google Sheets: UTF-8 without a mark, quotes where needed, a cell too long to show.
printf 'Term,Definition\r\n"hello, hi",こんにちは\r\nextraordinarily-long,とても長い\r\n' >sheets.csv
# A flashcard export: header lines, tabs.
printf '#separator:tab\n#html:true\n#title:Unit 5\nrun\t走る\nswim\t泳ぐ\n' >deck.txt
# Broken: Latin-1 bytes, a missing meaning, no file at all.
printf 'caf\xe9,\xe9t\xe9\n' >latin1.csv
printf 'english,japanese\ndog,\ncat,猫\ncat,ねこ\n' >faults.csv

# files | exit status | stdout, lines joined by ";"
cases=(
  "excel.csv|0|excel.csv: 単語帳「excel」 2課 3語"
  "unicode.txt|0|unicode.txt: 単語帳「unicode」 1課 2語"
  "sheets.csv|0|sheets.csv: 単語帳「sheets」 1課 2語;sheets.csv:3: 注意: 「Term」が長いので「extraordinarily-」までにしました（16文字まで）"
  "deck.txt|0|deck.txt: 単語帳「Unit 5」 1課 2語"
  "latin1.csv|1|latin1.csv: 文字コードが読み取れません（UTF-8、UTF-16、Shift_JIS のどれかで保存してください）"
  "faults.csv|1|faults.csv:2: 「japanese」が空です;faults.csv:4: 「english」の「cat」は同じ課の3行目にもあります"
  "nothing.csv|1|nothing.csv: 開けません（ファイルがありません）"
  ".|1|.: 開けません（フォルダーです）"
  "excel.csv latin1.csv deck.txt|1|excel.csv: 単語帳「excel」 2課 3語;latin1.csv: 文字コードが読み取れません（UTF-8、UTF-16、Shift_JIS のどれかで保存してください）;deck.txt: 単語帳「Unit 5」 1課 2語"
  "excel.csv deck.txt $sample|0|excel.csv: 単語帳「excel」 2課 3語;deck.txt: 単語帳「Unit 5」 1課 2語;$sample: 単語帳「サンプル単語帳（Unit 1〜2）」 2課 13語"
)

status=0
for case in "${cases[@]}"; do
  IFS='|' read -r args want_status want_out <<<"$case"
  # shellcheck disable=SC2086 # the file names are split on purpose
  timeout 20 "$program" --check $args >out 2>err
  got=$?
  want=$(printf '%s' "$want_out" | tr ';' '\n')
  if [ "$got" != "$want_status" ] || [ "$(cat out)" != "$want" ] || [ -s err ]; then
    echo "soramina --check $args: status $got (want $want_status)"
    echo "  stdout: $(cat out)"
    echo "  want:   $want"
    echo "  stderr: $(cat err)"
    status=1
  fi
done
exit $status
