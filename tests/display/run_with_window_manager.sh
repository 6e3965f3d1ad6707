#!/usr/bin/env bash
# run_with_window_manager.sh PROGRAM [ARGS...]
# Runs PROGRAM on a private Xvfb (a free display number) with openbox as its window
# manager and the xcb platform, then stops both. The exit status is PROGRAM's.
# With SORAMINA_DISPLAY_WM=none no window manager is started: PROGRAM stands in for one.
set -uo pipefail

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
stop() {
  # Only the processes started here, by their ids.
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

wm=${SORAMINA_DISPLAY_WM:-openbox}
for tool in Xvfb $([ "$wm" = none ] || echo openbox); do
  if ! command -v "$tool" >/dev/null; then
    echo "run_with_window_manager: $tool is not installed (scripts/install-deps)" >&2
    exit 2
  fi
done

Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "run_with_window_manager: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 2
fi
export DISPLAY=":$(head -n1 "$work/display")"

# openbox's own files, and the program's settings and runtime files, go to the temporary folder.
mkdir -p "$work/config" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
if [ "$wm" != none ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
fi

QT_QPA_PLATFORM=xcb "$@"
status=$?
if [ "$status" -ne 0 ] && [ -s "$work/openbox.log" ]; then
  echo "openbox said:" >&2
  sed 's/^/  /' "$work/openbox.log" >&2
fi
exit "$status"
