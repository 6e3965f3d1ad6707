"""Start-up to the end of the program: the splash, the menu as it first opens, and the
three ways out (the "終了" button by mouse and by the accessibility Press action, Esc)."""

import subprocess
import time

import pytest

from conftest import SOURCE
from harness import MENU, SPLASH, _session_members, assert_active_with_focus, assert_centred


def measure_logo(desk, program, image, out):
    """How far the drawn logo is from the 256-px and from the 32-px picture, each scaled by
    ImageMagick to the logo's box over the splash's background (root mean square error)."""
    x, y, w, h = program.extents(image)
    drawn = out / "logo-drawn.png"
    desk.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", str(drawn)])
    background = desk.run(["convert", str(drawn), "-format", "%[pixel:p{0,0}]", "info:"]).strip()
    distances = {}
    for size in ("256", "32"):
        ref = out / f"logo-from-{size}.png"
        desk.run(["convert", str(SOURCE / f"app/icons/soramina-{size}.png"), "-background", background,
                  "-flatten", "-resize", f"{w}x{h}!", str(ref)])
        done = subprocess.run(["compare", "-metric", "RMSE", str(drawn), str(ref), "null:"],
                              capture_output=True, text=True)
        distances[size] = float(done.stderr.split()[0])
    return distances


WAYS = [
    # (how the splash goes, how the program is ended)
    pytest.param("key", "click", id="splash-key-end-click"),
    pytest.param("timeout", "escape", id="splash-timeout-end-esc"),
    pytest.param("click", "press", id="splash-click-end-press"),
]


@pytest.mark.limit(60)
@pytest.mark.parametrize("splash_way, end_way", WAYS)
def test_start_menu_and_end(launch, desk, fresh_home, splash_way, end_way):
    program, pupil = launch()
    screens = pupil.s

    splash = screens.wait(SPLASH, timeout=15, active=False)
    shown_at = time.monotonic()
    assert_centred(program, splash, "the splash")
    if splash_way == "key":
        # The splash holds the keyboard: a key pressed at once reaches it.
        assert_active_with_focus(program, splash, None, "the splash")
        distances = measure_logo(desk, program, screens.control(splash, "image", "ソラミナのアイコン"),
                                 desk.out_dir)
        # Drawn from the large picture, not the small icon blown up.
        assert distances["256"] < distances["32"] / 2, f"logo distances {distances}"
        print("logo distances", distances)
        shown_at = time.monotonic()
        program.key("space")
    elif splash_way == "click":
        label = screens.control(splash, "label", "ソラミナ")
        shown_at = time.monotonic()
        program.click(label)
    menu = screens.wait(MENU, timeout=12)
    waited = time.monotonic() - shown_at
    if splash_way == "timeout":
        assert 5.0 <= waited <= 8.5, f"the splash went after {waited:.1f} s without input"
    else:
        assert waited < 3.0, f"the splash took {waited:.1f} s to go after the {splash_way}"
    assert SPLASH not in [screens.kind(w) for w in program.windows()]

    # The menu as it first opens: centred, active, the list focused, every lesson visible.
    assert_centred(program, menu, "the menu")
    assert_active_with_focus(program, menu, "list", "the menu")
    lesson_list = screens.control(menu, "list", "レッスン一覧")
    lx, ly, lw, lh = program.extents(lesson_list)
    rows = screens.rows(menu)
    for number, row in enumerate(rows, 1):
        x, y, w, h = program.extents(row)
        assert h > 0 and ly <= y and y + h <= ly + lh, \
            f"row {number} at y {y}..{y + h} is outside the list's {ly}..{ly + lh}"
    assert rows[0].getState().contains(program.pyatspi.STATE_SELECTED)
    assert screens.control(menu, "radio button", "日本語→英語").getState().contains(program.pyatspi.STATE_CHECKED)
    assert not screens.control(menu, "check box", "１問ずつ答え合わせ").getState().contains(
        program.pyatspi.STATE_CHECKED)

    if end_way == "click":
        program.click(screens.control(menu, "push button", "終了"))
    elif end_way == "press":
        program.press(screens.control(menu, "push button", "終了"))
    else:
        program.key("Escape")
    assert program.wait_exit(timeout=5) == 0
    assert _session_members(program.pid) == [], "a process of the program is left behind"
