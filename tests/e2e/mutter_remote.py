"""GNOME on Wayland seen and driven the way a remote-desktop client does it: keys through
mutter's RemoteDesktop D-Bus interface (mutter routes them like a real keyboard's, to the
surface that has the focus), and the picture through its ScreenCast interface, one PipeWire
stream of the whole monitor as the compositor drew it.

    screen = MutterScreen(runtime)   # mutter on the session bus in DBUS_SESSION_BUS_ADDRESS,
                                     # its PipeWire in the runtime folder `runtime`
    screen.key("space")              # press and release, by key name (X keysym names)
    screen.keys("shift+Tab", "1")    # xdotool's key syntax: a combination per argument
    film = screen.film               # like xdisplay.Film: take_bare(), start(), frames, stop()
    film.save_png(path)              # the last frame the pupil saw
    screen.stop()
    MutterScreen(runtime, cast=False)  # keys only: no screen cast, no film

Needs python3-gi with GStreamer's introspection data and GStreamer's PipeWire source; the
compositor must run with a PipeWire and its session manager in the same runtime folder.
"""

import ctypes
import hashlib
import os
import subprocess
import threading
import time

import gi
import numpy

gi.require_version("Gst", "1.0")
from gi.repository import Gio, GLib, Gst  # noqa: E402

from xdisplay import Film, kept_frame  # noqa: E402

Gst.init(None)

_x11 = ctypes.CDLL("libX11.so.6")
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]

REMOTE = "org.gnome.Mutter.RemoteDesktop"
CAST = "org.gnome.Mutter.ScreenCast"
DISPLAY_CONFIG = "org.gnome.Mutter.DisplayConfig"
CALL_TIMEOUT_MS = 10000
# xdotool's names of the modifiers in a combination, as keysyms.
_MODIFIERS = {"shift": "Shift_L", "ctrl": "Control_L", "control": "Control_L", "alt": "Alt_L", "super": "Super_L"}


class MutterError(AssertionError):
    pass


class MutterScreen:
    """One remote-desktop session with a screen cast of the first monitor, started."""

    def __init__(self, runtime_dir, address=None, timeout=20, cast=True):
        # The film's PipeWire client finds the compositor's PipeWire there.
        os.environ["PIPEWIRE_RUNTIME_DIR"] = str(runtime_dir)
        self.film = None
        self._started = False
        address = address or os.environ["DBUS_SESSION_BUS_ADDRESS"]
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        self._context = GLib.MainContext.default()
        self._wait(lambda: self._has_owner(REMOTE) and self._has_owner(CAST), timeout,
                   "mutter's RemoteDesktop and ScreenCast on the session bus")
        self.session = self._call(REMOTE, "/org/gnome/Mutter/RemoteDesktop", REMOTE, "CreateSession", None, "(o)")[0]
        if not cast:
            self._call(REMOTE, self.session, f"{REMOTE}.Session", "Start", None)
            self._started = True
            self._first_key()
            return
        self.connector = self._first_connector()
        session_id = self._call(REMOTE, self.session, "org.freedesktop.DBus.Properties", "Get",
                                GLib.Variant("(ss)", (f"{REMOTE}.Session", "SessionId")), "(v)")[0]
        # The cast belongs to the remote-desktop session: both start and stop together.
        cast = self._call(CAST, "/org/gnome/Mutter/ScreenCast", CAST, "CreateSession",
                          GLib.Variant("(a{sv})", ({"remote-desktop-session-id": GLib.Variant("s", session_id)},)),
                          "(o)")[0]
        # The pointer is not drawn into the picture: only the screens are filmed.
        stream = self._call(CAST, cast, f"{CAST}.Session", "RecordMonitor",
                            GLib.Variant("(sa{sv})", (self.connector, {"cursor-mode": GLib.Variant("u", 0)})), "(o)")[0]
        nodes = []
        handler = self.bus.signal_subscribe(CAST, f"{CAST}.Stream", "PipeWireStreamAdded", stream, None,
                                            Gio.DBusSignalFlags.NONE, lambda *a: nodes.append(a[5].unpack()[0]))
        self._call(REMOTE, self.session, f"{REMOTE}.Session", "Start", None)
        self._started = True
        self._wait(lambda: nodes, timeout, "the screen cast's PipeWire stream")
        self.bus.signal_unsubscribe(handler)
        self.film = CastFilm(nodes[0])
        self.film.check_connected()
        self._first_key()

    def _first_key(self):
        # The remote-desktop session's first key never reaches an XWayland window (the one
        # after it does): a key nobody sees is given first, so the journey's keys all count.
        self.key("Shift_L")

    # -- D-Bus ----------------------------------------------------------------------------

    def _call(self, dest, path, iface, method, args, reply=None):
        result = self.bus.call_sync(dest, path, iface, method, args, GLib.VariantType(reply) if reply else None,
                                    Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
        return result.unpack() if result is not None else None

    def _has_owner(self, name):
        return self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                          GLib.Variant("(s)", (name,)), "(b)")[0]

    def _wait(self, predicate, timeout, what):
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > deadline:
                raise MutterError(f"timed out after {timeout} s waiting for {what}")
            while self._context.pending():
                self._context.iteration(False)
            time.sleep(0.01)

    def _first_connector(self):
        _, monitors, _, _ = self._call(DISPLAY_CONFIG, "/org/gnome/Mutter/DisplayConfig", DISPLAY_CONFIG,
                                       "GetCurrentState", None, "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})")
        if not monitors:
            raise MutterError("mutter has no monitor")
        return monitors[0][0][0]

    # -- keys -----------------------------------------------------------------------------

    def key_event(self, name, press):
        keysym = _x11.XStringToKeysym(name.encode())
        if keysym == 0:
            raise ValueError(f"no key {name!r}")
        self._call(REMOTE, self.session, f"{REMOTE}.Session", "NotifyKeyboardKeysym",
                   GLib.Variant("(ub)", (keysym, press)))

    def key(self, name, hold_s=0.03):
        self.key_event(name, True)
        time.sleep(hold_s)
        self.key_event(name, False)

    def keys(self, *combos, delay_ms=60):
        """Each combination ("space", "shift+Tab") pressed and released in turn, as
        `xdotool key` does: the modifiers first, released last."""
        for index, combo in enumerate(combos):
            if index:
                time.sleep(delay_ms / 1000)
            names = [_MODIFIERS.get(name.lower(), name) for name in combo.split("+")]
            for name in names[:-1]:
                self.key_event(name, True)
            self.key(names[-1])
            for name in reversed(names[:-1]):
                self.key_event(name, False)

    def stop(self):
        if self.film is not None:
            self.film.stop()
        if self._started:
            self._started = False
            try:
                self._call(REMOTE, self.session, f"{REMOTE}.Session", "Stop", None)
            except GLib.Error:
                pass  # the compositor may already be gone
        self.bus.close_sync(None)


class CastFilm(Film):
    """The screen cast as a film: [(monotonic time of arrival, coverage, digest)], one frame
    each time the compositor painted something new (the cast sends nothing while the screen
    stays still). Each frame is a whole composited picture, never a torn read. Frames are
    measured with numpy, which leaves the journey's own thread free meanwhile: its timings
    are what the program did, not the film's share of the interpreter."""

    def __init__(self, node):
        super().__init__(None)
        self.size = None
        self.latest = None  # the last frame (a GStreamer sample), for pictures of what was seen
        self._recording = False
        self._arrived = threading.Event()
        self._pipeline = Gst.parse_launch(
            f"pipewiresrc path={node} always-copy=true ! videoconvert ! video/x-raw,format=BGRx "
            "! appsink name=sink sync=false max-buffers=64 drop=false")
        self._sink = self._pipeline.get_by_name("sink")
        self._pipeline.set_state(Gst.State.PLAYING)
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def check_connected(self):
        """Fails with GStreamer's own word if the film could not start."""
        message = self._pipeline.get_bus().pop_filtered(Gst.MessageType.ERROR)
        if message is not None:
            error, debug = message.parse_error()
            raise MutterError(f"the screen cast cannot be filmed: {error.message} ({debug})")

    def _run(self):
        while not self._stop.is_set():
            sample = self._sink.emit("try-pull-sample", Gst.SECOND // 10)
            if sample is None:
                continue
            t = time.monotonic()
            caps = sample.get_caps().get_structure(0)
            self.size = (caps.get_value("width"), caps.get_value("height"))
            self.latest = sample
            self._arrived.set()
            if self._recording:
                # Blue and green of every fourth pixel, as the X film samples them.
                picked = self._picked(sample)
                digest = hashlib.blake2b(picked.tobytes(), digest_size=8).digest()
                coverage = int(numpy.count_nonzero(picked != self._bare))
                if self.frames and kept_frame(coverage, self.frames[-1][1], len(self.drops)):
                    self.drops[t] = sample
                self.frames.append((t, coverage, digest))

    @staticmethod
    def _pixels(sample, pick=None):
        buffer = sample.get_buffer()
        ok, info = buffer.map(Gst.MapFlags.READ)
        if not ok:
            raise MutterError("a screen cast frame could not be read")
        try:
            pixels = numpy.frombuffer(info.data, dtype=numpy.uint32)
            return pick(pixels) if pick else pixels.copy()
        finally:
            buffer.unmap(info)

    def _picked(self, sample):
        # Blue and green of every fourth pixel (BGRx, little-endian words).
        return self._pixels(sample, lambda pixels: (pixels[::4] & 0xFFFF).astype(numpy.uint16))

    def take_bare(self, timeout=10.0):
        """The desktop with nothing of the program on it: the cast's last frame once no new
        one has come for half a second."""
        if not self._arrived.wait(timeout):
            self.check_connected()
            raise MutterError(f"no picture from the screen cast in {timeout} s")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self._arrived.clear()
            if not self._arrived.wait(0.5):
                break
        self._bare = self._picked(self.latest)

    def start(self):
        self._recording = True

    def stop(self):
        self._recording = False
        self._stop.set()
        if self._thread.is_alive():
            self._thread.join(5)
        self._pipeline.set_state(Gst.State.NULL)

    def steady(self, seconds):
        """Whether the picture has not changed for the last `seconds` (no new frame, or new
        frames all alike and like the one shown before them)."""
        frames = self.frames
        now = time.monotonic()
        if not frames or now - frames[0][0] < seconds:
            return False
        since = now - seconds
        shown = [f for f in frames if f[0] < since][-1:] + [f for f in frames if f[0] >= since]
        return len({f[2] for f in shown}) == 1

    def save_png(self, path, t=None):
        """The last frame, or the one that came at t and showed less than the one before it,
        as a PNG (through ImageMagick)."""
        width, height = self.size
        sample = self.latest if t is None else self.drops[t]
        subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "bgra:-", "-alpha", "off", str(path)],
                       input=self._pixels(sample).tobytes(), check=True, timeout=30)
        return path
