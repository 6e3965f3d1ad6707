"""Runs the real program on a private desktop and drives it from outside.

How to use (see conftest.py for the pytest fixtures built on it):

    from harness import Desktop
    with Desktop(out_dir) as desk:            # Xvfb, openbox, session bus, AT-SPI bus
        app = desk.start_program(binary)      # private HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR
        menu = app.wait_window("メニュー : ソラミナ")
        app.press(app.find(menu, "push button", "終了"))
        assert app.wait_exit() == 0

`Desktop` starts every helper itself, in a session of its own, and stops them by
pid (then sweeps what they spawned by session id): other users of this machine run
the same programs, so nothing is ever ended by name. One Desktop per process: the
accessibility library keeps its first bus connection for the life of the process,
so each journey file runs in its own pytest process.

Other processes that must live on the same desktop (a screen reader, say) are
started with `desk.spawn(name, argv, env=...)`; `desk.env` is the environment that
points at the private display and buses, and they are stopped with the desktop.

Accessibility queries go through pyatspi with the cache cleared before each look,
so every answer is what the program reports now. Input goes through xdotool (XTEST),
as a real keyboard and mouse would give it, into whatever window is active (keys on GNOME
on Wayland through mutter's remote-desktop interface instead, see `Desktop.key`).
On failure, `desk.screenshot(path)` saves the screen; the program's stdout and
stderr are always in the output folder (`<name>.out`, `<name>.err`).

Above the bare tree: `Screens` finds each screen by a control only it has (so renamed
or reused windows do not matter) and reads the question line, the choice buttons, the
results and the log; `Pupil` takes drills (`choose_lesson`, `answer`, `run`, `next`) and
knows the right answers from content/builtin_words.cpp (`load_words`); `row_scores`
reads a menu row's scores; `assert_centred` and `assert_active_with_focus` check where
a new screen opened and that it has the keyboard.
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

SCREEN_W, SCREEN_H = 1024, 768
INI_NAME = "kavora_vexotazu.ini"


def _require(tool):
    """Says which program is missing before starting it, rather than what then fails."""
    if shutil.which(tool) is None:
        raise HarnessError(f"{tool} is not installed (scripts/install-deps test installs it)")


class HarnessError(AssertionError):
    pass


def wait_until(predicate, timeout, what, interval=0.05):
    """Polls predicate until it returns something truthy; fails with `what` after timeout."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except Exception as error:  # the program may be between windows
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise HarnessError(f"timed out after {timeout} s waiting for {what}{detail}")
        time.sleep(interval)


def _die_with_parent():
    # Runs in the child before exec: should the test process be killed outright (by
    # ctest's timeout, say), every helper still ends with it.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def _session_members(sid):
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read().decode("latin-1")
        except OSError:
            continue
        # Fields after the command name (which may hold spaces) start after the last ')'.
        fields = stat[stat.rfind(")") + 2:].split()
        if len(fields) > 3 and int(fields[3]) == sid:
            pids.append(int(entry))
    return pids


def _stop(proc, grace=3.0):
    """Ends a process we started, then anything left in its session (it leads one)."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(grace)
    for pid in _session_members(proc.pid):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + grace
    while _session_members(proc.pid) and time.monotonic() < deadline:
        time.sleep(0.05)
    for pid in _session_members(proc.pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


# The window managers the journeys run under: the bare openbox, and those of the desktops
# schools run, each with its compositor. SORAMINA_E2E_WM picks one (default openbox).
# "gnome-wayland" is GNOME's mutter as a headless Wayland compositor with its X server
# (XWayland) for X11 programs, a PipeWire for its screen cast, and no Xvfb at all.
WINDOW_MANAGERS = ("openbox", "mutter", "kwin", "xfwm4", "gnome-wayland")
WAYLAND_SCREEN = (1280, 800)


class Desktop:
    """A private X display with a window manager, a session bus and the accessibility bus."""

    def __init__(self, out_dir, wm=None):
        self.wm = wm or os.environ.get("SORAMINA_E2E_WM", "openbox")
        if self.wm not in WINDOW_MANAGERS:
            raise HarnessError(f"unknown window manager {self.wm!r}, not one of {WINDOW_MANAGERS}")
        self.out_dir = Path(out_dir)
        self.out_dir.mkdir(parents=True, exist_ok=True)
        self.tmp = Path(tempfile.mkdtemp(prefix="soramina-e2e-"))
        self.procs = []
        self.env = {}
        self.display = None
        self._remote_keyboard = None

    # -- helpers' lifetime -------------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        runtime = self.tmp / "runtime"
        runtime.mkdir(mode=0o700)
        home = self.tmp / "home"
        (home / ".config").mkdir(parents=True)
        base = {
            k: v for k, v in os.environ.items()
            if k in ("PATH", "LANG", "LC_ALL", "TZ", "SORAMINA_E2E_OUT")
        }
        base.setdefault("PATH", "/usr/bin:/bin")
        base["LANG"] = "C.UTF-8"
        base.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                    XDG_RUNTIME_DIR=str(runtime), XDG_CACHE_HOME=str(self.tmp / "cache"),
                    XDG_DATA_HOME=str(home / ".local/share"))
        self.env = base

        if self.wm == "gnome-wayland":
            self._start_session_bus()
            self._start_wayland_compositor()
        else:
            self._start_xvfb()
            self.env["DISPLAY"] = self.display
            self._start_session_bus()
            self._start_window_manager()
        self._wait_for_wm()
        self.spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        # Both this process's accessibility library and the program find the buses from here.
        os.environ.update({k: self.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})
        for name in ("XAUTHORITY", "WAYLAND_DISPLAY"):
            if name in self.env:
                os.environ[name] = self.env[name]
            else:
                os.environ.pop(name, None)
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        wait_until(self._a11y_bus_address, 15, "the accessibility bus")

    def stop(self):
        if self._remote_keyboard is not None:
            self._remote_keyboard.stop()
            self._remote_keyboard = None
        for proc in reversed(self.procs):
            _stop(proc)
        self.procs.clear()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def spawn(self, name, argv, env=None, cwd=None):
        """Starts a helper in a session of its own; its output goes to <out_dir>/<name>.log."""
        _require(argv[0])
        log = open(self.out_dir / f"{name}.log", "ab")
        proc = subprocess.Popen(argv, env=env or self.env, cwd=cwd or self.tmp, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=subprocess.STDOUT, start_new_session=True, preexec_fn=_die_with_parent)
        log.close()
        self.procs.append(proc)
        return proc

    def _start_window_manager(self):
        if self.wm == "openbox":
            self.spawn("openbox", ["openbox", "--sm-disable", "--config-file", str(self._openbox_config())])
        elif self.wm == "mutter":
            # GNOME's window manager and compositor, as an X11 window manager.
            self.spawn("mutter", ["mutter", "--x11", "--replace", "--sm-disable"],
                       env={**self.env, "XDG_SESSION_TYPE": "x11", "NO_AT_BRIDGE": "1"})
        elif self.wm == "kwin":
            # KDE's, with its compositor and the Breeze decoration a KDE desktop draws.
            config = Path(self.env["XDG_CONFIG_HOME"])
            (config / "kwinrc").write_text(
                "[Compositing]\nEnabled=true\nBackend=OpenGL\nOpenGLIsUnsafe=false\n\n"
                "[org.kde.kdecoration2]\nlibrary=org.kde.breeze\ntheme=Breeze\n", encoding="utf-8")
            self.spawn("kwin", ["kwin_x11", "--replace"],
                       env={**self.env, "QT_QPA_PLATFORM": "xcb", "KWIN_COMPOSE": "O2", "QT_ACCESSIBILITY": "0"})
        elif self.wm == "xfwm4":
            # Xfce's, with its compositor on.
            self.spawn("xfwm4", ["xfwm4", "--compositor=on", "--replace", "--sm-client-disable"])

    def _openbox_config(self):
        """Openbox's own settings, but new windows are not given the focus by the window
        manager: as on desktops that prevent focus stealing, a screen gets the keyboard
        only if the program activates it."""
        rc = Path("/etc/xdg/openbox/rc.xml").read_text(encoding="utf-8")
        rc = rc.replace("<focusNew>yes</focusNew>", "<focusNew>no</focusNew>", 1)
        path = self.tmp / "openbox-rc.xml"
        path.write_text(rc, encoding="utf-8")
        return path

    def _start_wayland_compositor(self):
        """GNOME on Wayland without a screen: mutter as a headless Wayland compositor with one
        virtual monitor and XWayland, and the PipeWire its screen cast streams through
        (WirePlumber links the streams). Everything lives in the private runtime folder; the
        X display's number and its key file are what mutter chose."""
        self.spawn("pipewire", ["pipewire"])
        runtime = Path(self.env["XDG_RUNTIME_DIR"])
        wait_until(lambda: (runtime / "pipewire-0").exists(), 15, "PipeWire's socket")
        self.spawn("wireplumber", ["wireplumber"])
        # Mutter refuses to start XWayland without the X sockets' folder, which an X server
        # (Xvfb, say) would have made on a machine that never ran one.
        sockets = Path("/tmp/.X11-unix")
        if not sockets.exists():
            sockets.mkdir(mode=0o1777)
            sockets.chmod(0o1777)
        width, height = WAYLAND_SCREEN
        log = self.out_dir / "mutter.log"
        log.write_bytes(b"")
        # No key repeat: a key's release that a busy machine delivers late must not become
        # a second key (the journeys count their keys). Mutter reads it from GSettings, here
        # from a key file of the desktop's own.
        settings = Path(self.env["XDG_CONFIG_HOME"]) / "glib-2.0/settings"
        settings.mkdir(parents=True, exist_ok=True)
        (settings / "keyfile").write_text("[org/gnome/desktop/peripherals/keyboard]\nrepeat=false\n", encoding="utf-8")
        mutter = self.spawn("mutter", ["mutter", "--headless", "--wayland", "--virtual-monitor", f"{width}x{height}",
                                       "--wayland-display", "wayland-soramina"],
                            env={**self.env, "XDG_SESSION_TYPE": "wayland", "NO_AT_BRIDGE": "1",
                                 "GSETTINGS_BACKEND": "keyfile"})

        def x_display():
            if mutter.poll() is not None:
                raise HarnessError(f"mutter ended ({mutter.returncode}): "
                                   + log.read_text(encoding="utf-8", errors="replace")[-2000:])
            found = re.search(r"Using public X11 display (:\d+)", log.read_text(encoding="utf-8", errors="replace"))
            keys = sorted(runtime.glob(".mutter-Xwaylandauth.*"))
            return found and keys and (found.group(1), keys[0])

        try:
            self.display, xauthority = wait_until(x_display, 30, "mutter's X display (XWayland)")
        except HarnessError as error:
            raise HarnessError(f"{error}; mutter said: "
                               + log.read_text(encoding="utf-8", errors="replace")[-2000:]) from None
        wait_until(lambda: (runtime / "wayland-soramina").exists(), 15, "mutter's Wayland socket")
        self.env.update(DISPLAY=self.display, XAUTHORITY=str(xauthority), WAYLAND_DISPLAY="wayland-soramina",
                        XDG_SESSION_TYPE="wayland")

    def _start_xvfb(self):
        _require("Xvfb")
        read_fd, write_fd = os.pipe()
        log = open(self.out_dir / "Xvfb.log", "ab")
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24",
             "-dpi", "96", "-nolisten", "tcp", "-noreset", "+extension", "XTEST"],
            pass_fds=(write_fd,), cwd=self.tmp, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
            start_new_session=True, preexec_fn=_die_with_parent, env=self.env)
        log.close()
        os.close(write_fd)
        self.procs.append(proc)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            raise HarnessError("Xvfb gave no display number (see Xvfb.log)")
        self.display = ":" + number.decode()

    def _start_session_bus(self):
        _require("dbus-daemon")
        proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1", "--nopidfile"],
            env=self.env, cwd=self.tmp, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=open(self.out_dir / "dbus-daemon.log", "ab"), start_new_session=True, preexec_fn=_die_with_parent)
        self.procs.append(proc)
        address = proc.stdout.readline().decode().strip()
        if not address:
            raise HarnessError("dbus-daemon gave no address (see dbus-daemon.log)")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _wait_for_wm(self):
        def has_wm():
            out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
            return "window id" in out

        if shutil.which("xprop"):
            wait_until(has_wm, 30, f"{self.wm} to manage the display")
        else:
            time.sleep(0.5)

    def _a11y_bus_address(self):
        out = self.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                        "/org/a11y/bus", "org.a11y.Bus.GetAddress"], check=False)
        return "unix:" in out

    # -- tools on the display -----------------------------------------------------------

    def run(self, argv, check=True, timeout=20):
        _require(argv[0])
        done = subprocess.run(argv, env=self.env, cwd=self.tmp, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)
        if check and done.returncode != 0:
            raise HarnessError(f"{argv[0]} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
        return done.stdout.decode(errors="replace")

    def xdotool(self, *args):
        return self.run(["xdotool", *map(str, args)])

    def key(self, *keys, delay_ms=60):
        """Presses and releases each key (xdotool names: "1", "KP_1", "Return", "Escape", "space",
        "shift+Tab"). On GNOME on Wayland through mutter's remote-desktop interface, which
        routes them as a real keyboard's: XTEST keys on XWayland go past the compositor,
        which is what decides where a keyboard's keys go."""
        if self.wm == "gnome-wayland":
            self.remote_keyboard().keys(*keys, delay_ms=delay_ms)
        else:
            self.xdotool("key", "--delay", delay_ms, *keys)

    def remote_keyboard(self):
        """Mutter's remote-desktop session for keys (GNOME on Wayland), made at its first use."""
        if self._remote_keyboard is None:
            from mutter_remote import MutterScreen

            self._remote_keyboard = MutterScreen(self.env["XDG_RUNTIME_DIR"], self.env["DBUS_SESSION_BUS_ADDRESS"],
                                                 cast=False)
        return self._remote_keyboard

    def click_at(self, x, y):
        self.xdotool("mousemove", "--sync", int(x), int(y), "click", "1")

    def active_window_name(self):
        return self.run(["xdotool", "getactivewindow", "getwindowname"], check=False).strip()

    def screenshot(self, path):
        path = Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        self.run(["import", "-window", "root", str(path)], check=False)
        return path

    def start_program(self, binary, name="soramina", home=None, extra_env=None, args=()):
        return Program(self, binary, name, home, extra_env, args)


class Program:
    """One run of the built program on the desktop, seen through its accessibility tree."""

    def __init__(self, desk, binary, name, home=None, extra_env=None, args=()):
        import pyatspi  # needs the desktop's buses in the environment

        self.pyatspi = pyatspi
        self.desk = desk
        self.name = name
        self.home = Path(home) if home else desk.tmp / "home"
        config = self.home / ".config"
        config.mkdir(parents=True, exist_ok=True)
        self.ini_path = config / INI_NAME
        env = dict(desk.env)
        env.update(HOME=str(self.home), XDG_CONFIG_HOME=str(config), QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        if desk.wm == "gnome-wayland":
            # As a pupil starts it from GNOME: the program chooses its platform itself.
            env.pop("QT_QPA_PLATFORM")
        env.update(extra_env or {})
        self.stdout_path = desk.out_dir / f"{name}.out"
        self.stderr_path = desk.out_dir / f"{name}.err"
        with open(self.stdout_path, "ab") as out, open(self.stderr_path, "ab") as err:
            self.proc = subprocess.Popen([str(binary), *map(str, args)], env=env, cwd=desk.tmp, stdin=subprocess.DEVNULL, stdout=out,
                                         stderr=err, start_new_session=True, preexec_fn=_die_with_parent)
        desk.procs.append(self.proc)
        self.started = time.monotonic()
        self._app = None

    @property
    def pid(self):
        return self.proc.pid

    # -- lifetime ------------------------------------------------------------------------

    def alive(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=5):
        """The exit status, once the process is gone; fails if it is still running."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"the program (pid {self.pid}) was still running {timeout} s later")

    def stop(self):
        if self.proc in self.desk.procs:
            self.desk.procs.remove(self.proc)
        _stop(self.proc)

    # -- the accessibility tree ----------------------------------------------------------

    def app(self, timeout=15):
        if self._app is None:
            def find():
                desktop = self.pyatspi.Registry.getDesktop(0)
                desktop.clear_cache()
                for i in range(desktop.childCount):
                    child = desktop.getChildAtIndex(i)
                    if child is not None and child.get_process_id() == self.pid:
                        return child
                return None

            self._app = wait_until(find, timeout, f"the program (pid {self.pid}) on the accessibility bus")
        self._app.clear_cache()
        return self._app

    def windows(self):
        """The program's top-level windows that are on screen now, as (accessible) list."""
        app = self.app()
        found = []
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and showing(w):
                found.append(w)
        return found

    def window_names(self):
        return [w.name for w in self.windows()]

    def active_window(self):
        for w in self.windows():
            if w.getState().contains(self.pyatspi.STATE_ACTIVE):
                return w
        return None

    def wait_window(self, name=None, timeout=10, active=True, match=None):
        """Waits until a showing window has this name (or `match(name)` holds) and, unless
        active=False, is the active window; returns it."""
        def look():
            for w in self.windows():
                if (name is not None and w.name == name) or (match is not None and match(w.name)):
                    if not active or w.getState().contains(self.pyatspi.STATE_ACTIVE):
                        return w
            return None

        what = f"window {name!r}" if name is not None else "a matching window"
        try:
            return wait_until(look, timeout, what + (" to be active" if active else ""))
        except HarnessError as error:
            raise HarnessError(f"{error}; showing now: {self.window_names()}") from None

    def wait_no_window(self, name, timeout=10):
        wait_until(lambda: name not in self.window_names(), timeout, f"window {name!r} to go")

    def descendants(self, root):
        """Everything under root that is on screen: the screens are pages of one window, and
        the pages not shown (kept for their next opening) hold controls of the same names."""
        out = []
        stack = [root]
        while stack:
            node = stack.pop()
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child is not None and child.getState().contains(self.pyatspi.STATE_VISIBLE):
                    out.append(child)
                    stack.append(child)
        return out

    def find_all(self, root, role=None, name=None):
        return [a for a in self.descendants(root)
                if (role is None or a.getRoleName() == role) and (name is None or a.name == name)]

    def find(self, root, role=None, name=None):
        found = self.find_all(root, role, name)
        if len(found) != 1:
            raise HarnessError(f"expected one {role} named {name!r} in {root.name!r}, found {len(found)}")
        return found[0]

    def focused(self, root):
        for a in self.descendants(root):
            if a.getState().contains(self.pyatspi.STATE_FOCUSED):
                return a
        return None

    # -- acting --------------------------------------------------------------------------

    def do_action(self, acc, action):
        """Runs the named accessibility action ("Press", "Toggle", "SetFocus") of a control."""
        iface = acc.queryAction()
        names = [iface.getName(i) for i in range(iface.nActions)]
        if action not in names:
            raise HarnessError(f"{acc.name!r} offers no action {action!r}, only {names}")
        iface.doAction(names.index(action))

    def press(self, acc):
        self.do_action(acc, "Press")

    def centre(self, acc):
        ext = acc.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return ext.x + ext.width // 2, ext.y + ext.height // 2

    def extents(self, acc):
        ext = acc.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return ext.x, ext.y, ext.width, ext.height

    # Two clicks this close in time and place are a double click, whose second half the
    # program ignores by design; a pupil answering question after question pauses longer.
    DOUBLE_CLICK_S, DOUBLE_CLICK_PX = 0.45, 8

    def click(self, acc):
        """A real left click (XTEST) in the middle of the control, never the second half of
        a double click."""
        x, y = self.centre(acc)
        last = getattr(self, "_last_click", None)
        if last is not None and abs(last[1] - x) <= self.DOUBLE_CLICK_PX and abs(last[2] - y) <= self.DOUBLE_CLICK_PX:
            wait = self.DOUBLE_CLICK_S - (time.monotonic() - last[0])
            if wait > 0:
                time.sleep(wait)
        self.desk.click_at(x, y)
        self._last_click = (time.monotonic(), x, y)

    def key(self, *keys):
        self.desk.key(*keys)

    # -- the score store on disk ---------------------------------------------------------

    def ini_text(self):
        return self.ini_path.read_text(encoding="utf-8") if self.ini_path.exists() else ""

    def ini_records(self):
        """{(section, key): value} as the program wrote it, quotes of the INI format removed."""
        records = {}
        section = None
        for line in self.ini_text().splitlines():
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
            elif "=" in line and section is not None:
                key, value = line.split("=", 1)
                value = value.strip()
                if len(value) >= 2 and value[0] == value[-1] == '"':
                    value = value[1:-1]
                records[(section, key.strip())] = value
        return records


def assert_centred(program, window, what):
    """The window's client area sits in the middle of the screen."""
    # The window manager's title bar pushes the client area down by a few pixels.
    x, y, w, h = program.extents(window)
    assert abs(x + w / 2 - SCREEN_W / 2) <= 2 and -2 <= (y + h / 2 - SCREEN_H / 2) <= 30, \
        f"{what} at {x},{y} ({w}x{h}) is not centred on the {SCREEN_W}x{SCREEN_H} screen"


def assert_active_with_focus(program, window, focus_role, what):
    """The new screen is the window manager's active window and a control of it has the
    keyboard focus, so the pupil's keys go there without a click first."""
    pid = program.desk.run(["xdotool", "getactivewindow", "getwindowpid"], check=False).strip()
    assert pid == str(program.pid), f"{what}: the active X window belongs to pid {pid!r}, not the program"
    assert window.getState().contains(program.pyatspi.STATE_ACTIVE), f"{what} is not the active window"
    if focus_role is None:
        return
    focused = program.focused(window)
    assert focused is not None and focused.getRoleName() == focus_role, \
        f"{what}: focus on {focused and (focused.getRoleName(), focused.name)}, expected a {focus_role}"


def showing(acc):
    import pyatspi

    states = acc.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


# -- the built-in words, read from the program's own source ------------------------------

_ENTRY = re.compile(r'\{u"((?:[^"\\]|\\.)*)",\s*u"((?:[^"\\]|\\.)*)",\s*u"((?:[^"\\]|\\.)*)"\}')
_LESSON = re.compile(r"constexpr WordEntry lesson(\d\d)\[\] = \{(.*?)\n\};", re.S)


def load_words(source):
    """{lesson number: [(meaning, english, reading), ...]} from content/builtin_words.cpp."""
    text = Path(source).read_text(encoding="utf-8")
    lessons = {int(n): _ENTRY.findall(body) for n, body in _LESSON.findall(text)}
    if sorted(lessons) != list(range(1, 17)) or any(not words for words in lessons.values()):
        raise HarnessError(f"could not read the 16 lessons from {source}")
    return lessons


# -- this program's screens, found by what they hold, not by window names ------------------
#
# A screen is recognised by a control only it has, so that the screens may be renamed or
# windows reused without breaking the journeys.

SPLASH, MENU, QUESTION, ANSWER, RESULTS = "splash", "menu", "question", "answer", "results"
_MARKERS = {
    SPLASH: ("label", "KAVORA  SOFT"),
    MENU: ("push button", "終了"),
    QUESTION: ("push button", "中止"),
    ANSWER: ("push button", "次へ"),
    RESULTS: ("push button", "メニューへ"),
}
QUESTION_LINE = re.compile(r"^問題(\d+):(.*)$", re.S)


def norm(text):
    """A caption without layout spaces, so "再  挑  戦" and "再挑戦" compare equal."""
    return (text or "").replace(" ", "").replace("\u3000", "")


def text_of(acc):
    """What a label or text box shows: its text if it offers one, else its name."""
    try:
        t = acc.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return acc.name


class Screens:
    """The program's screens as a pupil sees them; wraps a Program."""

    def __init__(self, program):
        self.p = program

    def kind(self, window):
        names = {(a.getRoleName(), norm(a.name)) for a in self.p.descendants(window)}
        for kind, (role, name) in _MARKERS.items():
            if (role, norm(name)) in names:
                return kind
        return None

    def wait(self, kind, timeout=10, active=True, check=None, what=None):
        """Waits for a showing (and by default active) window of this kind for which
        `check(window)` holds; returns it."""
        def look():
            for w in self.p.windows():
                if self.kind(w) != kind:
                    continue
                if active and not w.getState().contains(self.p.pyatspi.STATE_ACTIVE):
                    continue
                if check is None or check(w):
                    return w
            return None

        try:
            return wait_until(look, timeout, f"the {kind} screen" + (" to be active" if active else "")
                              + (f" ({what})" if what else ""))
        except HarnessError as error:
            shown = [(self.kind(w), w.name, w.getState().contains(self.p.pyatspi.STATE_ACTIVE),
                      [t for t in self.labels(w) if t][:1]) for w in self.p.windows()]
            raise HarnessError(f"{error}; showing now (kind, name, active, first label): {shown}") from None

    def control(self, window, role, name):
        found = [a for a in self.p.descendants(window)
                 if a.getRoleName() == role and norm(a.name) == norm(name)]
        if len(found) != 1:
            raise HarnessError(f"expected one {role} {name!r} on {window.name!r}, found {len(found)}")
        return found[0]

    def labels(self, window):
        return [text_of(a) for a in self.p.descendants(window) if a.getRoleName() == "label"]

    # -- question screen --

    def question(self, n=None, timeout=10):
        """Waits for the question screen (of question n if given); returns (window, n, prompt)."""
        def line_of(w):
            for text in self.labels(w):
                m = QUESTION_LINE.match(text)
                if m:
                    return int(m.group(1)), m.group(2)
            return None

        def check(w):
            got = line_of(w)
            return got is not None and (n is None or got[0] == n)

        w = self.wait(QUESTION, timeout, check=check, what=n and f"question {n}")
        number, prompt = line_of(w)
        return w, number, prompt

    def choice_buttons(self, window):
        """The ten choice buttons, top to bottom."""
        buttons = [a for a in self.p.descendants(window)
                   if a.getRoleName() == "push button" and norm(a.name) != "中止"]
        buttons.sort(key=lambda a: self.p.extents(a)[1])
        if len(buttons) != 10:
            raise HarnessError(f"expected 10 choice buttons, found {len(buttons)}")
        return buttons

    # -- results screen --

    def results(self, timeout=10, score_line=None):
        """Waits for the results screen (showing `score_line` if given, so that a screen
        still closing is not taken for the new one); returns (window, score line, verdict)."""
        def read(w):
            labels = self.labels(w)
            score = next((t for t in labels if t.startswith("得点：")), None)
            verdict = next((t for t in labels if t in ("合格です！", "不合格です！", "すべて正解しています。")),
                           None)
            return score, verdict

        w = self.wait(RESULTS, timeout, check=lambda w: score_line is None or read(w)[0] == score_line)
        return (w, *read(w))

    def log_lines(self, window):
        logs = [a for a in self.p.descendants(window) if a.getRoleName() in ("text", "paragraph")]
        if len(logs) != 1:
            raise HarnessError(f"expected one log text on the results screen, found {len(logs)}")
        return [line for line in text_of(logs[0]).replace("\r", "").split("\n") if line]

    # -- menu --

    def rows(self, window):
        items = [a for a in self.p.descendants(window) if a.getRoleName() == "list item"]
        if len(items) != 16:
            raise HarnessError(f"expected 16 lesson rows, found {len(items)}")
        return items


def row_scores(name):
    """The scores a menu row shows, newest first: from the drawn "->" column, or from the
    words after "得点" when the row is named for a screen reader."""
    if "->" in name:
        return [int(v) for v in re.findall(r"\d+", name.split("->", 1)[1])]
    if "得点" in name:
        return [int(v) for v in re.findall(r"\d+", name.split("得点", 1)[1])]
    return []


class Pupil:
    """Takes drills the way a pupil does; knows the right answers from the built-in words."""

    def __init__(self, program, words):
        self.p = program
        self.s = Screens(program)
        self.words = words

    def dismiss_splash(self, key="space"):
        self.s.wait(SPLASH, timeout=15, active=False)
        self.p.key(key)
        return self.s.wait(MENU)

    def right_answer(self, lesson, direction, n):
        meaning, english, _ = self.words[lesson][n - 1]
        return (english, meaning) if direction == 0 else (meaning, english)

    def expected_prompt(self, lesson, direction, n):
        meaning, english, _ = self.words[lesson][n - 1]
        return meaning if direction == 0 else english

    def pick(self, window, lesson, direction, n, kind):
        """The choice button for kind "right", "wrong" (another word) or "empty"; with its 1-based place."""
        answer, _ = self.right_answer(lesson, direction, n)
        buttons = self.s.choice_buttons(window)
        words_here = {norm(w[1] if direction == 0 else w[0]) for w in self.words[lesson]}
        for place, b in enumerate(buttons, 1):
            name = norm(b.name)
            is_word = name in words_here
            if (kind == "right" and name == norm(answer)) or \
               (kind == "wrong" and is_word and name != norm(answer)) or \
               (kind == "empty" and not is_word):
                return b, place
        raise HarnessError(f"no {kind} button on question {n}: {[b.name for b in buttons]}")

    def answer(self, lesson, direction, n, kind="right", how="click"):
        """Answers question n; how: "click" (mouse), "press" (accessibility action),
        "key" (its number key), "keypad", or "enter" (the focused button, moved there by Tab)."""
        w, number, prompt = self.s.question(n)
        if prompt != self.expected_prompt(lesson, direction, n):
            raise HarnessError(f"question {n} of lesson {lesson} shows {prompt!r}")
        button, place = self.pick(w, lesson, direction, n, kind)
        if how == "click":
            self.p.click(button)
        elif how == "press":
            self.p.press(button)
        elif how == "key":
            self.p.key(str(place % 10))
        elif how == "keypad":
            self.p.key(f"KP_{place % 10}")
        elif how == "enter":
            # Focus sits on the fifth button when the question opens; Tab walks down.
            moves = (place - 5) % 11
            if moves:
                self.p.key(*["Tab"] * moves)
            wait_until(lambda: self.p.focused(w) is not None and self.p.focused(w).name == button.name,
                       5, f"focus on choice {place}")
            self.p.key("Return")
        else:
            raise ValueError(how)
        return button.name

    def next(self, how="click"):
        """On the answer screen: "次へ"."""
        w = self.s.wait(ANSWER)
        button = self.s.control(w, "push button", "次へ")
        if how == "click":
            self.p.click(button)
        elif how == "press":
            self.p.press(button)
        else:
            self.p.key("Return")
        return w

    def run(self, lesson, direction, pattern, how="click", checking=False, start=1):
        """Answers questions start.. by pattern ("R" right, "W" wrong, "E" empty button),
        going through the answer screen when checking; returns the answer screens' texts."""
        seen = []
        kinds = {"R": "right", "W": "wrong", "E": "empty"}
        n = start
        for mark in pattern:
            if mark == "-":  # skipped by a review
                n += 1
                continue
            self.answer(lesson, direction, n, kinds[mark], how)
            if checking:
                a = self.s.wait(ANSWER)
                seen.append(self.s.labels(a))
                self.next(how if how in ("click", "press") else "enter")
            n += 1
        return seen

    def choose_lesson(self, lesson, how="click"):
        menu = self.s.wait(MENU)
        row = self.s.rows(menu)[lesson - 1]
        if how == "click":
            self.p.click(row)
            wait_until(lambda: row.getState().contains(self.p.pyatspi.STATE_SELECTED), 5, "the row selected")
            self.p.click(self.s.control(menu, "push button", "選択"))
        else:
            self.p.press(self.s.control(menu, "push button", "選択"))
        return self.s.question(1)
