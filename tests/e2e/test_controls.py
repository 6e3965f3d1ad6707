"""Every way a control can be changed leaves the drill in the state the control shows:
the menu's direction and answer-checking box by mouse, by keyboard and by the accessibility
Toggle action, the results screen's box the same three ways, and the lesson list's selection
through the accessibility selection interface. Each change is proven by a drill."""

import pytest

from harness import ANSWER, MENU, QUESTION, HarnessError, wait_until

JE, EJ = 0, 1
OPTIONS = {JE: "日本語→英語", EJ: "英語→日本語"}
CHECK = "１問ずつ答え合わせ"


def checked(program, acc):
    return acc.getState().contains(program.pyatspi.STATE_CHECKED)


def change(program, window, control, way):
    """Changes a check box or an option button by mouse, keyboard (Tab to it, Space)
    or the Toggle action, as a pupil or an assistive technology would."""
    if way == "mouse":
        program.click(control)
    elif way == "action":
        program.do_action(control, "Toggle")
    elif way == "keyboard":
        def has_focus():
            focused = program.focused(window)
            return focused is not None and focused.getRoleName() == control.getRoleName() \
                and focused.name == control.name

        # Forward with Tab, else backward with Shift+Tab: either is a keyboard user's way.
        for move in ["Tab"] * 12 + ["shift+Tab"] * 12:
            if has_focus():
                break
            program.key(move)
        else:
            raise HarnessError(f"neither Tab nor Shift+Tab reaches {control.name!r}")
        program.key("space")
    else:
        raise ValueError(way)


def prove_by_drill(pupil, direction, checking, lesson=8):
    """Starts `lesson` from the menu; its first prompt shows the direction, and an answer
    screen follows the first answer exactly when checking is on. Aborts, back to the menu."""
    program, s = pupil.p, pupil.s
    w, number, prompt = pupil.choose_lesson(lesson)
    assert prompt == pupil.expected_prompt(lesson, direction, 1), \
        f"the drill asks {prompt!r}: not the {'ej' if direction else 'je'} direction"
    pupil.answer(lesson, direction, 1, "right")
    # Whichever comes first: the answer screen, or question 2 straight away.
    def after_first():
        kinds = [s.kind(x) for x in program.windows()]
        if ANSWER in kinds:
            return ANSWER
        if QUESTION in kinds and s.question(2, timeout=0.2):
            return QUESTION
        return None

    nxt = wait_until(after_first, 10, "the screen after the first answer")
    assert (nxt == ANSWER) == checking, \
        f"answer checking is {'on' if checking else 'off'} but the {nxt} screen followed"
    if checking:
        pupil.next()
    w, _, _ = s.question(2)
    program.click(s.control(w, "push button", "中止"))
    results, _, _ = s.results()
    assert checked(program, s.control(results, "check box", CHECK)) == checking
    program.click(s.control(results, "push button", "メニューへ"))
    return s.wait(MENU)


@pytest.mark.limit(200)
@pytest.mark.parametrize("way", [
    "mouse",
    "keyboard",
    "action",
])
def test_menu_controls_drive_the_drill(launch, fresh_home, way):
    program, pupil = launch()
    s = pupil.s
    menu = pupil.dismiss_splash()
    for direction, checking in ((EJ, True), (JE, False)):
        change(program, menu, s.control(menu, "radio button", OPTIONS[direction]), way)
        box = s.control(menu, "check box", CHECK)
        if checked(program, box) != checking:
            change(program, menu, box, way)
        wait_until(lambda: checked(program, s.control(menu, "radio button", OPTIONS[direction]))
                   and checked(program, s.control(menu, "check box", CHECK)) == checking,
                   5, "the controls to show the change")
        menu = prove_by_drill(pupil, direction, checking)
        # The menu opens again showing the state it drilled with.
        assert checked(program, s.control(menu, "radio button", OPTIONS[direction]))
        assert checked(program, s.control(menu, "check box", CHECK)) == checking


@pytest.mark.limit(120)
@pytest.mark.parametrize("way", ["mouse", "keyboard", "action"])
def test_results_check_box_drives_the_retry(launch, fresh_home, way):
    program, pupil = launch()
    s = pupil.s
    menu = pupil.dismiss_splash()
    # The lesson chosen through the list's accessible selection, then "選択" by its Press action.
    lesson_list = s.control(menu, "list", "レッスン一覧")
    # Qt offers a list's selection through the table interface.
    assert lesson_list.queryTable().addRowSelection(11), "the list refused the selection"
    wait_until(lambda: s.rows(menu)[11].getState().contains(program.pyatspi.STATE_SELECTED), 5,
               "row 12 selected")
    program.press(s.control(menu, "push button", "選択"))
    w, number, prompt = s.question(1)
    assert prompt == pupil.expected_prompt(12, JE, 1), "not lesson 12: the selection was left behind"
    program.click(s.control(w, "push button", "中止"))

    for checking in (True, False):
        results, _, _ = s.results()
        box = s.control(results, "check box", CHECK)
        assert checked(program, box) != checking
        change(program, results, box, way)
        wait_until(lambda: checked(program, s.control(results, "check box", CHECK)) == checking, 5,
                   "the box to show the change")
        program.click(s.control(results, "push button", "再挑戦"))
        pupil.answer(12, JE, 1, "right")
        if checking:
            s.wait(ANSWER)
            pupil.next()
        else:
            assert not any(s.kind(x) == ANSWER for x in program.windows())
        w, _, _ = s.question(2)
        assert not any(s.kind(x) == ANSWER for x in program.windows())
        program.click(s.control(w, "push button", "中止"))
    results, _, _ = s.results()
    program.click(s.control(results, "push button", "メニューへ"))
    menu = s.wait(MENU)
    assert not checked(program, s.control(menu, "check box", CHECK))
