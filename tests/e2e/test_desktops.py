"""The start-up with a key on the splash, and a keyboard-only lesson with the answer screen,
under the window manager of one desktop (SORAMINA_E2E_WM: openbox, mutter, kwin or xfwm4,
each with its compositor, or gnome-wayland), watched on the X display itself: the window
manager's clients, the X keyboard focus, and a film of the composited screen.

On GNOME on Wayland the program runs through XWayland: its windows and focus are still
seen on that X display, but keys go through mutter's remote-desktop interface, and the film
is mutter's screen cast. There no client may place itself, so instead of centring the
window must stay where it is between screens of the same size, and whole on the screen.

At every screen change: the new screen has the keyboard within 50 ms of the key, its frame
(title bar included) is centred on the screen's available area within 2 px, the program's
caption is the screen's own and no two mapped windows of the program share one, and the
film never shows less of the program during the change than before and after it, nor the
bare desktop where the program was. The figures go to <out>/desktop-figures.json.
"""

import json
import time

import pytest

from harness import HarnessError, wait_until
from xdisplay import EVERY_FRAME, Film, XDisplay, dips

MENU = "メニュー : ソラミナ"
QUESTION = "・ 8.　Let's Talk2"  # lesson 8: five words
ANSWER = "解答"
RESULTS = "成績 : ・ 8.　Let's Talk2"

FOCUS_LIMIT_S = 0.050
CENTRE_LIMIT_PX = 2
SPLASH_LIMIT_S = 1.0
STALL_LIMIT_S = 0.25
SETTLE_S = 0.4  # for animations to end and the film to see the screen still
QT_FOCUS_IN_WAIT_S = 0.25


class Watch:
    """The program on the display, as the window manager and the screen show it."""

    def __init__(self, desk, program, film, keys=None):
        self.x = XDisplay(desk.display)
        self.keys = keys or self.x  # key_event(name, press) and key(name)
        self.program = program
        self.film = film
        self.changes = []  # dicts, one per screen change
        self.known_window = None  # the program's window that had the X focus last

    def mapped(self):
        return [c for c in self.x.program_windows(self.program.pid) if c.mapped]

    def shown_caption(self):
        shown = self.mapped()
        return shown[0].caption if len(shown) == 1 else None

    def key_changes_to(self, key, caption, what):
        """Presses key and waits for the screen with this caption to be the program's only
        mapped window, with the keyboard and drawn; records the change."""
        seen = self.film.count()
        before_frame = self.film.last_before(time.monotonic())
        t0 = time.monotonic()
        # The screen acts on the press; the key comes up while the change is being watched.
        self.keys.key_event(key, True)
        released = False

        focused_at = None
        drawn_at = None

        def arrived():
            # The keyboard: the program's one mapped window shows this screen's caption (set
            # in the same handler that gives the new page its focus) and has the X focus.
            # The picture: the composited screen has changed since the key.
            nonlocal seen, released, focused_at, drawn_at
            if not released and time.monotonic() - t0 > 0.03:
                self.keys.key_event(key, False)
                released = True
            if focused_at is None:
                # The window with the X focus shows this caption (the splash may still be
                # mapped under the drill window for a moment). Two round trips while the
                # focus stays on the window it was on; the whole look only when it moved.
                focus = self.x.raw_focus()
                if focus != self.known_window or focus == 0:
                    top = self.x.focus_window()
                    if any(c.window == top for c in self.mapped()):
                        self.known_window = top
                if focus == self.known_window and self.x.text(focus, "_NET_WM_NAME") == caption:
                    focused_at = time.monotonic()
            if drawn_at is None:
                frames = self.film.frames
                for f in frames[seen:]:
                    if f[0] > t0 and (before_frame is None or f[2] != before_frame[2]):
                        drawn_at = f[0]
                        break
                else:
                    seen = max(seen, len(frames) - 1)
            return focused_at is not None and drawn_at is not None

        try:
            wait_until(arrived, 5, f"{what}: the screen {caption!r} with the keyboard", interval=0.001)
        except HarnessError as error:
            raise HarnessError(f"{error}; mapped now: {self.mapped()}, focus on {self.x.focus_window()}") from None
        if not released:
            self.keys.key_event(key, False)
        self.changes.append({"what": what, "key_at": t0, "latency": focused_at - t0, "drawn": drawn_at - t0,
                             "caption": caption})
        time.sleep(SETTLE_S)
        closing = len(self.mapped()) > 1
        wait_until(lambda: len(self.mapped()) == 1, 3, f"{what}: the program's only window")
        if closing:
            # Qt gives up the active window only some 100 ms after a window closes without a
            # FocusIn following: that loss is looked for after it could have come.
            time.sleep(QT_FOCUS_IN_WAIT_S)
        self.check_steady(caption)


    def check_steady(self, caption):
        change = self.changes[-1]
        change["a11y_active"] = self.a11y_active()
        shown = self.mapped()
        captions = [c.caption for c in self.x.program_windows(self.program.pid) if c.mapped]
        change["captions"] = captions
        change["unique"] = len(captions) == len(set(captions))
        change["caption_right"] = len(shown) == 1 and shown[0].caption == caption
        ax, ay, aw, ah = self.x.work_area()
        fx, fy, fw, fh = shown[0].frame
        if fw <= aw and fh <= ah:
            change["off_centre"] = max(abs((fx + fw / 2) - (ax + aw / 2)), abs((fy + fh / 2) - (ay + ah / 2)))
        else:
            # Larger than the screen: its title bar and top-left stay on the available area.
            change["off_centre"] = 0 if (fx >= ax and fy >= ay) else max(ax - fx, ay - fy)
        change["frame"] = shown[0].frame
        change["whole_on_screen"] = fx >= ax and fy >= ay and fx + fw <= ax + aw and fy + fh <= ay + ah

    def a11y_active(self):
        """Whether the program's one window shown in the accessibility tree is its active one:
        Qt's own idea of the keyboard, which a screen reader follows (the keys may still
        arrive through X without it)."""
        shown = self.program.windows()
        return len(shown) == 1 and shown[0].getState().contains(self.program.pyatspi.STATE_ACTIVE)

    def key(self, key, pause=0.08):
        self.keys.key(key)
        time.sleep(pause)


@pytest.mark.limit(240)
def test_start_up_and_a_lesson_by_keyboard(desk, launch, fresh_home):
    wayland = desk.wm == "gnome-wayland"
    if wayland:
        from mutter_remote import MutterScreen
        screen = MutterScreen(desk.env["XDG_RUNTIME_DIR"])
        film = screen.film
    else:
        screen = None
        film = Film(desk.display)
    film.take_bare()
    film.start()
    program, _ = launch()
    watch = Watch(desk, program, film, keys=screen)

    def picture(name):
        # What the pupil sees, from the screen cast (XWayland's root window holds no picture).
        if wayland:
            film.save_png(desk.out_dir / f"seen-{name}.png")

    try:
        # The splash: the program's one window, given the keyboard by the window manager.
        splash = wait_until(lambda: (watch.mapped() or [None])[0], 15, "the splash mapped")
        # Drawn by the compositor (some fade windows in), and still.
        wait_until(lambda: film.frames and film.frames[-1][1] > 0 and film.steady(SETTLE_S), 10,
                   "the splash on the screen")
        try:
            wait_until(lambda: watch.x.focus_window() == splash.window, 2, "the splash with the keyboard")
            splash_focused = True
        except HarnessError:
            splash_focused = False
        splash_a11y_active = watch.a11y_active()
        picture("splash")
        watch.key_changes_to("space", MENU, "splash > menu")
        splash_closed = watch.changes[-1]["latency"]
        picture("menu")

        # Lesson 8 with answer checking on, by the keyboard alone.
        for _ in range(7):
            watch.key("Down")
        watch.key("Tab")
        watch.key("space")
        watch.key_changes_to("Return", QUESTION, "menu > question 1")
        picture("question")
        for n in range(1, 6):
            watch.key_changes_to("1", ANSWER, f"question {n} > answer")
            if n == 1:
                picture("answer")
            watch.key_changes_to("Return", QUESTION if n < 5 else RESULTS,
                                 f"answer > question {n + 1}" if n < 5 else "answer > results")
        picture("results")
        watch.key_changes_to("Return", MENU, "results > menu")
        ended_at = time.monotonic()
        watch.keys.key("Escape")
        assert program.wait_exit(10) == 0
    finally:
        if screen:
            screen.stop()
        else:
            film.stop()

    # Each change's film: from its key to the next change's key (or the end).
    ends = [c["key_at"] for c in watch.changes[1:]] + [ended_at]
    for index, (change, end) in enumerate(zip(watch.changes, ends)):
        before = film.last_before(change["key_at"])
        steady = film.last_before(end)
        longest, dipped, in_a_row, bare = dips(film.between(change["key_at"], end), before[1], steady[1])
        seen = film.between(change["key_at"], end)
        change.update(longest_dip=longest, dipped_frames=dipped, dipped_in_a_row=in_a_row, bare=bare,
                      coverage=(before[1], steady[1]), least_coverage=min((f[1] for f in seen), default=None),
                      film=[(round(1000 * (t - change["key_at"]), 1), coverage) for t, coverage, _ in seen])
        # The dipped frames as the pupil saw them, for whoever reads a failure (or every
        # changed frame, with SORAMINA_E2E_EVERY_FRAME).
        floor = min(before[1], steady[1])
        for n, (t, coverage, _) in enumerate(seen):
            if t not in film.drops:
                continue
            if dipped and coverage < floor * 0.97:
                film.save_png(desk.out_dir / f"dip-change{index:02d}-frame{n}.png", t)
            elif EVERY_FRAME:
                film.save_png(desk.out_dir / f"frame-change{index:02d}-frame{n}.png", t)

    figures = {
        "desktop": desk.wm,
        "film_frames": len(film.frames),
        "film_interval_ms": 1000 * (film.frames[-1][0] - film.frames[0][0]) / max(1, len(film.frames) - 1),
        "splash_had_keyboard": splash_focused,
        "splash_closed_by_key_s": splash_closed,
        "splash_active_for_a11y": splash_a11y_active,
        "active_for_a11y_after_every_change": all(c["a11y_active"] for c in watch.changes),
        "focus_latency_max_ms": 1000 * max(c["latency"] for c in watch.changes[1:]),
        "focus_latency_median_ms": 1000 * sorted(c["latency"] for c in watch.changes[1:])[len(watch.changes[1:]) // 2],
        "first_window_focus_ms": 1000 * watch.changes[0]["latency"],
        "drawn_latency_max_ms": 1000 * max(c["drawn"] for c in watch.changes),
        "off_centre_max_px": max(c["off_centre"] for c in watch.changes),
        "captions_right": all(c["caption_right"] for c in watch.changes),
        "captions_unique": all(c["unique"] for c in watch.changes),
        "longest_dip_ms": 1000 * max(c["longest_dip"] for c in watch.changes),
        "changes_with_dips": sum(1 for c in watch.changes if c["dipped_frames"]),
        "dipped_frames_in_a_row_max": max(c["dipped_in_a_row"] for c in watch.changes),
        "bare_desktop_seen": any(c["bare"] for c in watch.changes),
        "whole_on_screen": all(c["whole_on_screen"] for c in watch.changes),
        "places_by_frame_size": places_by_size(watch.changes),
        "changes": [{k: v for k, v in c.items() if k not in ("key_at",)} for c in watch.changes],
    }
    out = desk.out_dir / "desktop-figures.json"
    out.write_text(json.dumps(figures, ensure_ascii=False, indent=1), encoding="utf-8")
    print(json.dumps({k: v for k, v in figures.items() if k != "changes"}, ensure_ascii=False))

    assert splash_focused, f"{desk.wm}: the splash did not get the keyboard"
    assert splash_closed < SPLASH_LIMIT_S, f"{desk.wm}: a key closed the splash only after {splash_closed:.3f} s"
    # The window with the keyboard is also the active one for a screen reader.
    assert splash_a11y_active, f"{desk.wm}: the splash had the X keyboard focus but is not the active window for AT-SPI"
    silent = [c["what"] for c in watch.changes if not c["a11y_active"]]
    assert not silent, f"{desk.wm}: no active window for AT-SPI after {silent}"
    # The first change maps the drill window: the window manager's own round trips come on
    # top, and a key on the splash has its own limit above. Of the page changes, the test
    # machine (shared, two cores) may stall one now and then: one may take longer, up to
    # STALL_LIMIT_S, never two.
    slow = [c for c in watch.changes[1:] if c["latency"] > FOCUS_LIMIT_S]
    assert len(slow) <= 1 and all(c["latency"] <= STALL_LIMIT_S for c in slow), \
        f"{desk.wm}: the new screen had the keyboard only after " + \
        ", ".join(f"{c['latency'] * 1000:.1f} ms ({c['what']})" for c in slow)
    if wayland:
        for size, places in places_by_size(watch.changes).items():
            assert len(places) == 1, f"{desk.wm}: screens of the frame size {size} were shown at {places}"
    for index, c in enumerate(watch.changes):
        what = f"{desk.wm}, {c['what']}"
        assert c["caption_right"] and c["unique"], f"{what}: captions of the mapped windows {c['captions']}"
        if wayland:
            assert c["whole_on_screen"], f"{what}: frame {c['frame']} is not whole on the screen"
        else:
            assert c["off_centre"] <= CENTRE_LIMIT_PX, f"{what}: frame {c['frame']} is {c['off_centre']} px off centre"
        assert not c["bare"], f"{what}: the bare desktop showed where the program was"
        # GNOME on Wayland: see below. Mutter zooms the drill window in at its first
        # showing, which films as one frame with less of the program, now and then two
        # (in 3 of 22 runs); a third, or the bare desktop, still fails.
        allowed = (2 if index == 0 else 1) if wayland else 0
        assert c["dipped_in_a_row"] <= allowed, \
            f"{what}: less of the program drawn for {c['longest_dip'] * 1000:.0f} ms " \
            f"(coverage {c['coverage']}, least {c['least_coverage']})"
    dipped = [c for c in watch.changes if c["dipped_frames"]]
    if wayland and dipped:
        # Known, and not in the program's hands, on GNOME on Wayland only. Mutter (43) stops
        # XWayland's commits whenever it resizes a mapped window (window-x11.c,
        # meta_window_x11_move_resize_internal: freeze_commits + set_thaw_after_paint) and
        # lets them through only after its next paint (meta-window-actor-x11.c, after_paint).
        # That paint shows the new geometry with the picture committed before the resize;
        # the shadow is clipped by the frame bounds of the new size (update_frame_bounds,
        # set_clip_region_beneath), so where the window grows one frame shows the old page at
        # the new place without the shadow on its right and bottom. Holding the frame-sync
        # counter only postpones that paint: a held window's commits are stopped too
        # (meta_window_actor_x11_set_frozen), and its geometry is applied as it is released
        # (meta_window_actor_sync_thawed_state), before the next paint. The only way round
        # is another paint while the window is held, which a client can cause only by a
        # change of its own on the screen, and which still races XWayland's commit.
        # The drill window's first showing is zoomed in by mutter and may dip as well. Any
        # other dip fails; these are reported, not passed.
        def explained(index, change):
            if index == 0:
                return True
            width, height = change["frame"][2:]
            before_w, before_h = watch.changes[index - 1]["frame"][2:]
            return width * height > before_w * before_h
        unexplained = [c["what"] for i, c in enumerate(watch.changes) if c["dipped_frames"] and not explained(i, c)]
        assert not unexplained, f"{desk.wm}: less of the program drawn at {unexplained}"
        pytest.xfail(f"{desk.wm}: one frame with less of the program drawn at {len(dipped)} of "
                     f"{len(watch.changes)} changes: " +
                     ", ".join(f"{c['what']} {c['longest_dip'] * 1000:.0f} ms" for c in dipped))


def places_by_size(changes):
    """{"WxH": ["x,y", ...]}: where the frame stood, for each frame size the screens had."""
    places = {}
    for c in changes:
        x, y, w, h = c["frame"]
        spot = f"{x},{y}"
        seen = places.setdefault(f"{w}x{h}", [])
        if spot not in seen:
            seen.append(spot)
    return places
