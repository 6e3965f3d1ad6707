#!/usr/bin/env bash
# One program per user, on the real binary under Xvfb with openbox:
#   single_instance.sh PROGRAM STOP_SHIM
# (STOP_SHIM: tests/app/stop_shim.cpp, to stop a start at a chosen moment.)
# Each "user" is a runtime folder of its own (XDG_RUNTIME_DIR), which is all
# that tells two users' programs apart.
set -uo pipefail
program=$1
stop_shim=$2

# A session bus of the test's own, as every desktop session has. Without one the
# program's toolkit asks dbus-launch to start a bus for the display, which outlives
# the program and is shared by every later start on that display.
if [ -z "${SINGLE_INSTANCE_OWN_BUS:-}" ]; then
  SINGLE_INSTANCE_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill -CONT "$pid" 2>/dev/null
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
fatal() { echo "single_instance: $*"; exit 1; }
status=0
check() {  # DESCRIPTION COMMAND...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAILED: $what"
    status=1
    return 1
  fi
}

# The windows' names are Japanese, and xdotool matches a name only in a UTF-8 locale, as
# every desktop session has; a login with none set (a fresh system's) is the C locale.
export LC_ALL=C.UTF-8

# The private folder a start falls back to goes under the test's own temporary folder.
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb TMPDIR="$work/tmp"
mkdir "$TMPDIR"
unset WAYLAND_DISPLAY

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fatal "Xvfb gave no display"
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 300); do xdotool get_desktop >/dev/null 2>&1 && break; sleep 0.1; done
xdotool get_desktop >/dev/null 2>&1 || fatal "openbox did not start"

runtime() {  # NAME: a fresh runtime folder, as a login gives each user
  mkdir -m 700 -p "$work/$1"
  echo "$work/$1"
}
start() {  # RUNTIME: starts the program in the background; its pid in $started
  XDG_RUNTIME_DIR=$1 "$program" >>"$work/program.log" 2>&1 &
  started=$!
  pids+=("$started")
}
# xdotool's own waiting (--sync) gives up when a window it looks at goes away
# meanwhile, as the program's windows do; so ask again until the time is up.
# (--all: a window of that process with that name; by default xdotool takes a
# window that has either.)
# The limits are for a program that never gets there: a sanitized build on a busy
# machine is slow, and so are the many xdotool calls made while waiting.
window_of() {  # PID [NAME]: waits up to 60 s for a visible window of that process
  local until=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$until" ]; do
    xdotool search --all --onlyvisible --pid "$1" ${2:+--name "$2"} 2>/dev/null | grep -q . && return 0
    sleep 0.2
  done
  return 1
}
has_window() { window_of "$1"; }
active_pid() { xdotool getactivewindow getwindowpid 2>/dev/null; }
becomes_active() {  # PID: waits up to 20 s for its window to have the focus
  local until=$((SECONDS + 20))
  while [ "$SECONDS" -lt "$until" ]; do
    [ "$(active_pid)" = "$1" ] && return 0
    sleep 0.1
  done
  echo "  the active window belongs to $(active_pid), not $1"
  return 1
}
has_menu() { window_of "$1" 'メニュー'; }
# Starts the program and waits until it is past its splash, which closes by
# itself, on the menu, so that no new window of its own takes the focus later.
# (No key is sent to close the splash sooner: one that arrives before the
# splash takes keys would be lost, and a later one would act on the menu.)
# What a start that went wrong was doing: whether it still runs, its windows as the
# X server has them, and where its threads wait.
describe_start() {  # PID SECONDS
  echo "  after $2 s, program $1 $(running "$1" && echo runs || echo "has ended")"
  echo "  its windows: $(xdotool search --all --pid "$1" 2>/dev/null | while read -r w; do
    printf '%s[%s] ' "$w" "$(xdotool getwindowname "$w" 2>/dev/null)"; done)"
  if running "$1" && command -v gdb >/dev/null; then
    timeout 30 gdb -p "$1" -batch -ex 'thread apply all bt 8' 2>/dev/null | grep -E '^(Thread|#)' | head -60
  fi
}
start_to_menu() {  # RUNTIME
  local began=$SECONDS
  start "$1"
  check "a start shows its splash" has_window "$started"
  check "a start reaches its menu" has_menu "$started" || describe_start "$started" $((SECONDS - began))
  check "the menu has the focus" becomes_active "$started"
}
running() { kill -0 "$1" 2>/dev/null && [ "$(ps -o stat= -p "$1" | cut -c1)" != Z ]; }
# A second start, with no display: had it gone as far as opening a window, Qt
# would have failed to connect and ended with an error. Its output is in
# $work/second.log: it complains there when the first program did not answer.
second_start() {  # RUNTIME
  (unset DISPLAY; XDG_RUNTIME_DIR=$1 timeout 20 "$program" >"$work/second.log" 2>&1)
}
reached_first() {  # nothing said of its own (Qt's warnings aside)
  ! grep -q '^soramina:' "$work/second.log" || { cat "$work/second.log"; return 1; }
}
window_state() {  # WINDOW: Normal, Iconic or Withdrawn, as the window manager set it
  xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'
}
becomes() {  # STATE WINDOW: waits up to 20 s for the window to be in that state
  local until=$((SECONDS + 20))
  while [ "$SECONDS" -lt "$until" ]; do
    [ "$(window_state "$2")" = "$1" ] && return 0
    sleep 0.1
  done
  echo "  the window is $(window_state "$2")"
  return 1
}

# A second start in RUNTIME ends at once with status 0, having brought the program
# FIRST to the front; WHAT opens each check's description.
second_start_brings_first_forward() {  # RUNTIME FIRST WHAT
  local got
  second_start "$1"
  got=$?
  check "$3 the second start ends with status 0 (got $got)" test "$got" = 0
  check "$3 the second start reached the first" reached_first
  check "$3 the first program is in front again" becomes_active "$2"
}

# --- A second start brings the first to the front and ends at once.
user=$(runtime user)
start_to_menu "$user"; first=$started
start_to_menu "$(runtime other_user)"; other=$started
second_start_brings_first_forward "$user" "$first" "beside one program per user,"
check "the first program still runs" running "$first"

# --- A minimised program is shown again, with the keyboard, when the pupil starts it again.
menu=$(xdotool search --all --onlyvisible --pid "$first" --name 'メニュー' 2>/dev/null | head -n1)
check "the first program's menu is found" test -n "$menu"
xdotool windowminimize "$menu"
check "the menu is minimised" becomes Iconic "$menu"
second_start "$user"
check "the second start beside a minimised first reached it" reached_first
check "the minimised menu is shown again" becomes Normal "$menu"
check "the restored menu has the focus" becomes_active "$first"

# --- A first program that is stopped cannot answer: the second start still ends.
kill -STOP "$first"
second_start "$user"
got=$?
kill -CONT "$first"
check "the second start beside a stopped first ends with status 0 (got $got)" test "$got" = 0
check "the second start says the first did not answer" grep -q . "$work/second.log"

# --- A killed first program leaves its lock and socket behind; they do not count.
kill -KILL "$first"
wait "$first" 2>/dev/null
check "the killed program left its lock file" test -e "$user/soramina.lock"
check "the killed program left its socket" test -e "$user/soramina.socket"
start "$user"; next=$started
check "a start after the kill shows a window" has_window "$next"
check "a start after the kill keeps running" running "$next"
second_start "$user"
check "a second start reaches the program started after the kill" reached_first
kill -TERM "$next"
wait "$next" 2>/dev/null

# --- A start killed while it took over a killed program's lock leaves the takeover's
# own lock file empty (QLockFile's ".rmlock", which Qt honours for 30 s); the next
# start still takes the lock within the program's own stale time, rather than ask
# the dead program to come forward.
user=$(runtime takeover)
start "$user"; dead=$started
check "the program to be killed shows a window" has_window "$dead"
kill -KILL "$dead"
wait "$dead" 2>/dev/null
(
  unset DISPLAY
  export XDG_RUNTIME_DIR=$user LD_PRELOAD=$stop_shim SORAMINA_STOP_AFTER_CREATING=soramina.lock.rmlock
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
  exec "$program"
) >/dev/null 2>"$work/taking_over.log" &
taker=$!
pids+=("$taker")
for _ in $(seq 200); do grep -q '^stopped$' "$work/taking_over.log" && break; sleep 0.1; done
check "the start taking the lock over stopped after making the takeover's lock" \
  grep -q '^stopped$' "$work/taking_over.log"
kill -KILL "$taker"
wait "$taker" 2>/dev/null
check "the killed takeover left its lock file empty" test -e "$user/soramina.lock.rmlock" -a ! -s "$user/soramina.lock.rmlock"
check "the killed program's lock is still there" test "$(head -n1 "$user/soramina.lock")" = "$dead"
start "$user"; next=$started
check "a start after the killed takeover shows a window" has_window "$next"
check "a start after the killed takeover keeps running" running "$next"
check "a start after the killed takeover holds the lock" test "$(head -n1 "$user/soramina.lock")" = "$next"
second_start "$user"
check "a second start reaches the program started after the killed takeover" reached_first
kill -TERM "$next"
wait "$next" 2>/dev/null

# --- Lock files no running program of ours holds.
sleep 600 &
unrelated=$!
pids+=("$unrelated")
stale_locks=(
  "names a process that has ended|999999\nsoramina\n$(hostname)\n"
  "names a running process of another program|$unrelated\nsoramina\n$(hostname)\n"
  "is empty and a minute old|"
)
i=0
for case in "${stale_locks[@]}"; do
  what=${case%%|*}
  contents=${case#*|}
  i=$((i + 1))
  folder=$(runtime "stale$i")
  printf "$contents" >"$folder/soramina.lock"
  touch -d '-1 minute' "$folder/soramina.lock"
  : >"$folder/soramina.socket"  # and a socket file of no one
  start "$folder"; pid=$started
  check "with a lock file that $what, the program starts" has_window "$pid"
  check "with a lock file that $what, the program keeps running" running "$pid"
  second_start "$folder"
  check "with a lock file that $what, a second start reaches the program" reached_first
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null
done

# --- A runtime folder whose path is too long for a socket: both starts meet in the
# private folder under the temporary folder instead.
lock_holder() { head -n1 "$TMPDIR/soramina-$(id -u)/soramina.lock" 2>/dev/null; }
long=$(runtime "$(printf 'l%.0s' $(seq 110))")
start_to_menu "$long"; first=$started
second_start_brings_first_forward "$long" "$first" "with a long runtime folder,"
check "with a long runtime folder, the first holds the lock in the private folder" test "$(lock_holder)" = "$first"
kill -TERM "$first"
wait "$first" 2>/dev/null

# --- A runtime folder in which no file can be made (a read-only mount, which binds root
# too), where it needs a mount namespace of its own: the same.
if unshare -m true 2>/dev/null; then
  read_only=$(runtime read_only)
  unshare -m bash -c '
    mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" || exit 3
    XDG_RUNTIME_DIR=$1 "$2" >>"$3/program.log" 2>&1 &
    first=$!
    until=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$until" ]; do
      xdotool search --all --onlyvisible --pid "$first" --name "メニュー" 2>/dev/null | grep -q . && break
      sleep 0.2
    done
    (unset DISPLAY; XDG_RUNTIME_DIR=$1 timeout 20 "$2" >"$3/second.log" 2>&1)
    echo "second=$? holder=$(head -n1 "$TMPDIR/soramina-$(id -u)/soramina.lock" 2>/dev/null) first=$first"
    kill -KILL "$first"
  ' _ "$read_only" "$program" "$work" >"$work/read_only.out" 2>&1
  check "with a read-only runtime folder, the case ran" grep -q '^second=' "$work/read_only.out"
  check "with a read-only runtime folder, the second start ends with status 0" grep -q '^second=0 ' "$work/read_only.out"
  check "with a read-only runtime folder, the second start reached the first" reached_first
  check "with a read-only runtime folder, the first holds the lock in the private folder" \
    grep -Eq 'holder=([0-9]+) first=\1$' "$work/read_only.out"
fi

# --- Two starts at the same moment: one runs, the other ends.
user=$(runtime together)
start "$user"; a=$started
start "$user"; b=$started
for _ in $(seq 200); do
  running "$a" && running "$b" || break
  sleep 0.1
done
if running "$a" && running "$b"; then
  check "of two starts at once, one ends" false
else
  if running "$a"; then winner=$a loser=$b; else winner=$b loser=$a; fi
  wait "$loser"
  got=$?
  check "of two starts at once, one ends with status 0 (got $got)" test "$got" = 0
  check "of two starts at once, the other shows a window" has_window "$winner"
  check "of two starts at once, the other keeps running" running "$winner"
fi

if [ $status -ne 0 ]; then
  echo "--- the programs' output:"
  cat "$work/program.log"
fi
exit $status
