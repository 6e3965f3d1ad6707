#!/usr/bin/env bash
# run_with_window_manager.sh PROGRAM [ARGS...]
# Runs PROGRAM on a private Xvfb (a free display number) with openbox as its window
# manager and the xcb platform, and a session bus of its own, then stops them. The exit
# status is PROGRAM's. With SORAMINA_DISPLAY_WM=none no window manager is started:
# PROGRAM stands in for one.
set -uo pipefail

# A session bus of the run's own, as every desktop session has. Without a bus address
# libdbus falls back to autolaunching a bus for the display, and that attempt leaves an
# allocation that LeakSanitizer reports at exit.
if [ -z "${RUN_WITH_WINDOW_MANAGER_OWN_BUS:-}" ]; then
  if ! command -v dbus-run-session >/dev/null; then
    echo "run_with_window_manager: dbus-run-session is not installed (scripts/install-deps test)" >&2
    exit 2
  fi
  RUN_WITH_WINDOW_MANAGER_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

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
for tool in Xvfb openbox; do
  [ "$tool" = openbox ] && [ "$wm" = none ] && continue
  if ! command -v "$tool" >/dev/null; then
    echo "run_with_window_manager: $tool is not installed (scripts/install-deps test)" >&2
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
