#!/usr/bin/env bash
# Another user who may write the temporary folder swaps the program's private lock
# folder for a link to a folder of their own, just after the program has checked it:
#   private_folder_attack.sh PROGRAM
# The real program starts again and again (as root, headless) while the attacker,
# the account nobody, watches the temporary folder. Whatever the attacker does, the
# program's lock and socket must never land in the attacker's folder.
set -uo pipefail
program=$1
name=private_folder_attack
if [ "$(id -u)" != 0 ]; then
  echo "$name: needs root: runs the attacker as another user (nobody); skipped"
  exit 77
fi

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
fatal() { echo "$name: $*"; exit 1; }

# A temporary folder anyone may write, without the sticky bit; a runtime folder whose
# path is too long for a socket, so that the program falls back to its private folder.
shared=$work/shared
attacker=$work/attacker
mkdir -m 777 "$shared"
mkdir -m 755 "$attacker"
chown nobody "$attacker"
runtime=$work/$(printf 'r%.0s' $(seq 110))
mkdir -m 700 "$runtime"
private=$shared/soramina-$(id -u)

# The attacker: as soon as the private folder appears, and once the program has had
# a moment to check it and make its lock inside (the folder's time changes, or 5 ms
# have passed), moves it aside and puts a link to the attacker's folder in its place.
cat >"$work/attack.py" <<'PY'
import os, stat, sys, time
shared, private, target = sys.argv[1:4]
moved = 0
seen = None
while True:
    try:
        status = os.lstat(private)
    except FileNotFoundError:
        seen = None
        continue
    if not stat.S_ISDIR(status.st_mode):
        continue
    now = time.monotonic()
    if seen is None or seen[0] != status.st_ino:
        seen = (status.st_ino, status.st_mtime_ns, now)
        continue
    if status.st_mtime_ns == seen[1] and now - seen[2] < 0.005:
        continue
    try:
        moved += 1
        os.rename(private, os.path.join(shared, "moved%d" % moved))
        os.symlink(target, private)
    except OSError:
        pass
    seen = None
PY
setpriv --reuid=nobody --regid=nogroup --clear-groups -- /usr/bin/python3 "$work/attack.py" "$shared" "$private" "$attacker" &
pids+=($!)
attack=$!

export XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen PULSE_SERVER=unix:/nonexistent/soramina-no-sound
unset DISPLAY WAYLAND_DISPLAY
status=0
rounds=15
swapped=0
for round in $(seq "$rounds"); do
  XDG_RUNTIME_DIR=$runtime TMPDIR=$shared "$program" >"$work/program.log" 2>&1 &
  started=$!
  pids+=("$started")
  # Until the program listens somewhere, or has said that it runs unguarded.
  for _ in $(seq 250); do
    compgen -G "$shared/moved*/soramina.socket" >/dev/null && break
    [ -S "$attacker/soramina.socket" ] || [ -S "$private/soramina.socket" ] && break
    grep -q '二重起動を防げません' "$work/program.log" && break
    sleep 0.02
  done
  kill -0 "$attack" 2>/dev/null || fatal "the attacker stopped"
  if compgen -G "$shared/moved*/soramina.socket" >/dev/null; then
    swapped=$((swapped + 1))
  fi
  if [ -n "$(ls -A "$attacker")" ]; then
    echo "FAILED: round $round: the program wrote into the attacker's folder: $(ls -A "$attacker")"
    status=1
    rm -f "$attacker"/*
  fi
  kill -TERM "$started"
  wait "$started" 2>/dev/null
  rm -rf "$private" "$shared"/moved*
done
echo "$name: in $swapped of $rounds starts the folder was swapped after the check, while the program used it"
# A run in which the attacker never got in between proves nothing.
[ "$swapped" -gt 0 ] || [ "$status" != 0 ] || fatal "the attacker never swapped the folder in time"
exit $status
