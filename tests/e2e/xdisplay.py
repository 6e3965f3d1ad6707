"""The X display seen directly, without the accessibility tree: the program's managed
windows (caption, frame, state), the keyboard focus, keys through XTEST, and a film of
the composited screen.

    x = XDisplay(":5")
    x.program_windows(pid)            # [Client(window, caption, frame, mapped)]
    x.focus_window_pid()              # whose window has the X keyboard focus
    x.key("space")                    # a real key press and release (XTEST)
    film = Film(":5"); film.start(); ...; film.stop(); film.frames  # [(t, coverage, digest)]

A film frame is the whole root window as the screen shows it (under a compositing window
manager, what the compositor drew), read with XGetImage; its coverage is how many sampled
pixels differ from the bare desktop's picture, i.e. how much of the program is drawn.
"""

import ctypes
import hashlib
import os
import subprocess
import threading
import time

_x11 = ctypes.CDLL("libX11.so.6")
_xtst = ctypes.CDLL("libXtst.so.6")

_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p),
                            ctypes.POINTER(ctypes.c_uint)]
_x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                              ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                              ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]
_x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_ulong)]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSetErrorHandler.restype = ctypes.c_void_p
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]

# Windows vanish between a query and the next: their errors are expected, not fatal.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
_x11.XSetErrorHandler(_ERROR_HANDLER)

ZPIXMAP = 2
XA_CARDINAL = 6
XA_WINDOW = 33


class Client:
    def __init__(self, window, caption, frame, mapped):
        self.window = window
        self.caption = caption
        self.frame = frame  # (x, y, width, height) of the frame, title bar included
        self.mapped = mapped

    def __repr__(self):
        return f"Client({self.window:#x}, {self.caption!r}, frame={self.frame}, mapped={self.mapped})"


class XDisplay:
    def __init__(self, display):
        self.dpy = _x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = _x11.XDefaultRootWindow(self.dpy)
        self._atoms = {}

    def close(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = _x11.XInternAtom(self.dpy, name.encode(), 0)
        return self._atoms[name]

    def prop(self, window, name, kind=0, length=4096):
        """The property as (format, bytes) or None."""
        actual_type = ctypes.c_ulong()
        actual_format = ctypes.c_int()
        nitems = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = _x11.XGetWindowProperty(self.dpy, window, self.atom(name), 0, length, 0, kind,
                                         ctypes.byref(actual_type), ctypes.byref(actual_format), ctypes.byref(nitems),
                                         ctypes.byref(after), ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        fmt = actual_format.value
        # Format 32 comes as C longs.
        size = nitems.value * (ctypes.sizeof(ctypes.c_long) if fmt == 32 else fmt // 8)
        raw = ctypes.string_at(data.value, size)
        _x11.XFree(data)
        return fmt, raw

    def cardinals(self, window, name, kind=0):
        got = self.prop(window, name, kind)
        if got is None or got[0] != 32:
            return []
        raw = got[1]
        step = ctypes.sizeof(ctypes.c_long)
        return [int.from_bytes(raw[i:i + step], "little") for i in range(0, len(raw), step)]

    def text(self, window, name):
        got = self.prop(window, name)
        return got[1].decode("utf-8", "replace") if got else ""

    def geometry(self, window):
        root = ctypes.c_ulong()
        x, y = ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not _x11.XGetGeometry(self.dpy, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                 ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth)):
            return None
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        _x11.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, ctypes.byref(rx), ctypes.byref(ry),
                                   ctypes.byref(child))
        return rx.value, ry.value, w.value, h.value

    def work_area(self):
        area = self.cardinals(self.root, "_NET_WORKAREA")
        if len(area) >= 4:
            return tuple(area[:4])
        g = self.geometry(self.root)
        return (0, 0, g[2], g[3])

    def program_windows(self, pid):
        """The window manager's clients that belong to pid."""
        found = []
        for window in self.cardinals(self.root, "_NET_CLIENT_LIST"):
            if self.cardinals(window, "_NET_WM_PID") != [pid]:
                continue
            g = self.geometry(window)
            if g is None:
                continue
            left, right, top, bottom = (self.cardinals(window, "_NET_FRAME_EXTENTS") + [0, 0, 0, 0])[:4]
            frame = (g[0] - left, g[1] - top, g[2] + left + right, g[3] + top + bottom)
            state = self.cardinals(window, "WM_STATE", self.atom("WM_STATE"))
            mapped = bool(state) and state[0] == 1
            found.append(Client(window, self.text(window, "_NET_WM_NAME"), frame, mapped))
        return found

    def top_of(self, window):
        """The top-level client window that holds window (focus may sit on a child)."""
        clients = set(self.cardinals(self.root, "_NET_CLIENT_LIST"))
        while window and window != self.root:
            if window in clients:
                return window
            root, parent = ctypes.c_ulong(), ctypes.c_ulong()
            children, count = ctypes.c_void_p(), ctypes.c_uint()
            if not _x11.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                                   ctypes.byref(count)):
                return None
            if children.value:
                _x11.XFree(children)
            window = parent.value
        return None

    def raw_focus(self):
        window = ctypes.c_ulong()
        revert = ctypes.c_int()
        _x11.XGetInputFocus(self.dpy, ctypes.byref(window), ctypes.byref(revert))
        return window.value

    def focus_window(self):
        window = ctypes.c_ulong()
        revert = ctypes.c_int()
        _x11.XGetInputFocus(self.dpy, ctypes.byref(window), ctypes.byref(revert))
        return self.top_of(window.value)

    def key_event(self, name, press):
        code = _x11.XKeysymToKeycode(self.dpy, _x11.XStringToKeysym(name.encode()))
        if code == 0:
            raise ValueError(f"no key {name!r}")
        _xtst.XTestFakeKeyEvent(self.dpy, code, 1 if press else 0, 0)
        _x11.XSync(self.dpy, 0)

    def key(self, name, hold_s=0.03):
        self.key_event(name, True)
        time.sleep(hold_s)
        self.key_event(name, False)


# SORAMINA_E2E_EVERY_FRAME=1 keeps every frame whose coverage changed (for looking at what a
# change showed frame by frame, e.g. a torn picture, which shows more, not less); by default
# only frames that show less than the frame before them are kept.
EVERY_FRAME = bool(os.environ.get("SORAMINA_E2E_EVERY_FRAME"))


def kept_frame(coverage, before, kept):
    """Whether a film keeps a frame's pixels, to save them as a PNG later."""
    if kept >= (150 if EVERY_FRAME else 50):
        return False
    return coverage < before * 0.97 or (EVERY_FRAME and coverage != before)


class Film:
    """The composited screen sampled as fast as XGetImage allows, on its own connection and
    thread: [(monotonic time, coverage, digest)]. Coverage counts sampled pixels (every fourth
    of every row) that differ from the bare desktop in blue or green."""

    def __init__(self, display):
        self.display = display
        self.frames = []
        self._stop = threading.Event()
        self._thread = None
        self._bare = None
        self.size = None
        self.drops = {}  # time: pixels (BGRx), of frames that show less than the frame before them (kept_frame)

    def _grab(self, dpy, root, width, height):
        image = _x11.XGetImage(dpy, root, 0, 0, width, height, 0xFFFFFFFF, ZPIXMAP)
        if not image:
            return None
        img = image.contents
        raw = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        _x11.XFree(ctypes.c_void_p(img.data))
        _x11.XFree(image)
        return raw[0::16], raw[1::16], raw

    def _coverage(self, sample):
        blue, green = sample[:2]
        bare_blue, bare_green = self._bare
        differs = (int.from_bytes(blue, "little") ^ bare_blue) | (int.from_bytes(green, "little") ^ bare_green)
        return len(blue) - differs.to_bytes(len(blue), "little").count(0)

    def take_bare(self, timeout=5.0):
        """The desktop as it looks with nothing of the program on it, once the compositor
        has drawn it (two pictures alike, a quarter of a second apart)."""
        x = XDisplay(self.display)
        g = x.geometry(x.root)
        deadline = time.monotonic() + timeout
        last = self._grab(x.dpy, x.root, g[2], g[3])
        while time.monotonic() < deadline:
            time.sleep(0.25)
            now = self._grab(x.dpy, x.root, g[2], g[3])
            if now == last:
                break
            last = now
        x.close()
        self._bare = (int.from_bytes(last[0], "little"), int.from_bytes(last[1], "little"))

    def start(self):
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def stop(self):
        self._stop.set()
        if self._thread:
            self._thread.join(5)

    def _run(self):
        x = XDisplay(self.display)
        g = x.geometry(x.root)
        self.size = (g[2], g[3])
        while not self._stop.is_set():
            t = time.monotonic()
            sample = self._grab(x.dpy, x.root, g[2], g[3])
            if sample is None:
                continue
            digest = hashlib.blake2b(sample[0] + sample[1], digest_size=8).digest()
            coverage = self._coverage(sample)
            if self.frames and kept_frame(coverage, self.frames[-1][1], len(self.drops)):
                self.drops[t] = sample[2]
            self.frames.append((t, coverage, digest))
        x.close()

    def steady(self, seconds):
        """Whether the screen has not changed for the last `seconds`."""
        frames = self.frames
        if not frames or frames[-1][0] - frames[0][0] < seconds:
            return False
        since = frames[-1][0] - seconds
        return len({f[2] for f in frames if f[0] >= since}) == 1

    def count(self):
        return len(self.frames)

    def between(self, start, end):
        return [f for f in self.frames if start <= f[0] < end]

    def save_png(self, path, t):
        """The frame that came at t and showed less than the one before it, as a PNG
        (through ImageMagick)."""
        width, height = self.size
        subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "bgra:-", "-alpha", "off", str(path)],
                       input=self.drops[t], check=True, timeout=30)
        return path

    def last_before(self, t):
        before = [f for f in self.frames if f[0] < t]
        return before[-1] if before else None


def dips(frames, before, after, tolerance=0.03):
    """Moments in which less of the program is drawn than before and after the change:
    (longest in s, dipped frames, most dipped frames in a row, whether any frame showed the
    bare desktop where the program was)."""
    floor = min(before, after)
    longest = 0.0
    start = None
    dipped = 0
    run = most_in_a_row = 0
    bare = False
    for t, coverage, _ in frames:
        if coverage < floor * (1 - tolerance):
            dipped += 1
            run += 1
            most_in_a_row = max(most_in_a_row, run)
            bare = bare or coverage < floor * 0.1
            if start is None:
                start = t
        else:
            run = 0
            if start is not None:
                longest = max(longest, t - start)
                start = None
    if start is not None and frames:
        longest = max(longest, frames[-1][0] - start)
    return longest, dipped, most_in_a_row, bare
