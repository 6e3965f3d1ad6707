"""A real screen reader (Orca) listening on a private desktop, and what it says.

    reader = ScreenReader(desk)        # speech-dispatcher and Orca on desk's display and buses
    mark = reader.mark()
    ...                                # act on the program
    reader.expect(mark, ["問題1:", "push button"])   # said, in this order, after the mark

Speech goes to no sound device: a private speech-dispatcher whose only output module
appends each utterance's text to a file. What Orca decided to say is read from its
debug log ("SPEECH OUTPUT: '...'" lines), which is exact, with the utterances in order.
Orca writes that log through a pseudo-terminal: to a plain file it would write in 8 KB
blocks, and the last things said would show only later, with more speech.

Orca refuses to start while another Orca of the same user runs anywhere on the machine
(it looks for processes named "orca"), so it runs in a PID namespace of its own, where
the only Orca is this one; it still talks to the desktop's own display and buses. An
ordinary user may make a PID namespace only inside a user namespace of their own, which
maps them to themselves, so the buses still see the same user.
"""

import os
import re
import select
import shutil
import subprocess
import threading
import time
import tty
from pathlib import Path

from harness import HarnessError, _stop

# Orca writes the utterance between single quotes, unescaped, then its voice settings.
_SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'\s*(\{.*\})?\s*$")


def parse_speech(log_text):
    """The utterances in an Orca debug log, in order, without Orca's trailing voice settings."""
    said = []
    for line in log_text.splitlines():
        m = _SPEECH.search(line)
        if m:
            said.append(m.group(1).strip())
    return said


def find_in_order(spoken, expected):
    """Index just after the last of `expected` found one after another in `spoken` (each
    expected text a part of one utterance), or None when they are not all there in order."""
    at = 0
    for text in expected:
        while at < len(spoken) and text not in spoken[at]:
            at += 1
        if at == len(spoken):
            return None
        at += 1
    return at


# The ways to a PID namespace of Orca's own, tried in order: in a user namespace (what an
# ordinary user may make), then without one (what root may make where user namespaces
# are turned off).
_PID_NAMESPACES = (
    ["unshare", "--user", "--map-current-user", "--pid", "--fork", "--mount-proc", "--kill-child"],
    ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"],
)


def pid_namespace_command():
    """The first of _PID_NAMESPACES this machine allows, or HarnessError saying what each one said."""
    refusals = []
    for command in _PID_NAMESPACES:
        try:
            done = subprocess.run(command + ["true"], stdin=subprocess.DEVNULL, capture_output=True,
                                  text=True, timeout=20)
        except (OSError, subprocess.TimeoutExpired) as e:
            refusals.append(f"{' '.join(command)}: {e}")
            continue
        if done.returncode == 0:
            return command
        refusals.append(f"{' '.join(command)}: {(done.stderr or done.stdout).strip() or f'status {done.returncode}'}")
    raise HarnessError("Orca needs a PID namespace of its own and this machine refuses one:\n  "
                       + "\n  ".join(refusals))


class ScreenReader:
    def __init__(self, desk, timeout=60):
        missing = [tool for tool in ("orca", "speech-dispatcher", "unshare") if shutil.which(tool) is None]
        if missing:
            raise HarnessError(f"not installed: {', '.join(missing)} (scripts/install-deps installs them)")
        namespace = pid_namespace_command()
        self.desk = desk
        self.dir = Path(desk.tmp) / "screen-reader"
        (self.dir / "modules").mkdir(parents=True)
        self.spoken_file = self.dir / "spoken.txt"
        self.debug_file = desk.out_dir / "orca-debug.out"
        self._log = bytearray()
        self._lock = threading.Lock()
        self._running = True
        socket = Path(desk.env["XDG_RUNTIME_DIR"]) / "speechd.sock"

        # Every language Orca may ask for is written as UTF-8; without a charset the
        # generic module turns Japanese into question marks.
        (self.dir / "modules/generic.conf").write_text(
            "GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> " + str(self.spoken_file) + "\"\n"
            'GenericCmdDependency "printf"\n'
            'GenericLanguage "ja" "ja" "utf-8"\n'
            'GenericLanguage "en" "en" "utf-8"\n'
            'GenericLanguage "C" "C" "utf-8"\n'
            'AddVoice "ja" "MALE1" "ja"\n'
            'AddVoice "en" "MALE1" "en"\n'
            'DefaultVoice "ja"\n', encoding="utf-8")
        (self.dir / "speechd.conf").write_text(
            'CommunicationMethod "unix_socket"\n'
            f'SocketPath "{socket}"\n'
            'Timeout 0\n'
            'LogLevel 3\n'
            f'LogDir "{self.dir}"\n'
            # The module needs an audio device to start; ALSA's null device swallows all.
            'AudioOutputMethod "alsa"\n'
            'AudioALSADevice "null"\n'
            'DefaultModule generic\n'
            'DefaultLanguage "ja"\n'
            'AddModule "generic" "sd_generic" "generic.conf"\n', encoding="utf-8")

        self.env = dict(desk.env, GSETTINGS_BACKEND="memory", SPEECHD_ADDRESS=f"unix_socket:{socket}")
        desk.spawn("speech-dispatcher",
                   ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", str(self.dir),
                    "--socket-path", str(socket), "--communication-method", "unix_socket"], env=self.env)
        deadline = time.monotonic() + 15
        while not socket.exists():
            if time.monotonic() > deadline:
                raise HarnessError("speech-dispatcher made no socket (see speech-dispatcher.log)")
            time.sleep(0.1)

        # A terminal is line-buffered for Orca; raw, so its lines arrive as written.
        self._master, self._slave = os.openpty()
        tty.setraw(self._slave)
        self._copier = threading.Thread(target=self._copy_log, daemon=True)
        self._copier.start()
        self.orca = desk.spawn("orca", namespace + ["orca", "--debug-file", os.ttyname(self._slave)],
                               env=self.env)
        self.wait_for(0, ["Screen reader on."], timeout)

    def _copy_log(self):
        with open(self.debug_file, "wb") as out:
            while self._running:
                ready, _, _ = select.select([self._master], [], [], 0.2)
                if not ready:
                    continue
                try:
                    chunk = os.read(self._master, 65536)
                except OSError:
                    break
                out.write(chunk)
                out.flush()
                with self._lock:
                    self._log += chunk

    def close(self):
        """Stops Orca, then the copying of its log (speech-dispatcher goes with the desktop)."""
        if self.orca in self.desk.procs:
            self.desk.procs.remove(self.orca)
        _stop(self.orca)
        self._running = False
        self._copier.join(5)
        os.close(self._master)
        os.close(self._slave)

    def spoken(self):
        with self._lock:
            text = self._log.decode("utf-8", errors="replace")
        return parse_speech(text)

    def mark(self):
        """A point in what was said; later waits look only at what came after it."""
        return len(self.spoken())

    def wait_for(self, mark, expected, timeout=20):
        """Waits until the texts in `expected` were said in this order after `mark`; returns
        the utterances from the mark to the last one matched."""
        deadline = time.monotonic() + timeout
        while True:
            said = self.spoken()[mark:]
            end = find_in_order(said, expected)
            if end is not None:
                return said[:end]
            if time.monotonic() > deadline:
                raise HarnessError(f"Orca did not say {expected!r} in this order; it said {said!r}")
            time.sleep(0.2)

    def settle(self, quiet=1.5, timeout=20):
        """Waits until Orca has said nothing new for `quiet` seconds; returns the mark then."""
        deadline = time.monotonic() + timeout
        count, since = self.mark(), time.monotonic()
        while time.monotonic() - since < quiet and time.monotonic() < deadline:
            time.sleep(0.2)
            now = self.mark()
            if now != count:
                count, since = now, time.monotonic()
        return count

    def written(self):
        """What the speech module was given to say (one utterance a line)."""
        return self.spoken_file.read_text(encoding="utf-8") if self.spoken_file.exists() else ""
