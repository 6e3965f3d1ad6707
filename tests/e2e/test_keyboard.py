"""A whole drill by keyboard alone: the splash, the lesson list, number keys of the main
row and of the keypad (0 for the tenth, empty button), Enter on the focused choice, the
answer screen, the results, and Esc to end; a key held down answers one question."""

import time

import pytest

from harness import ANSWER, MENU, QUESTION, RESULTS, norm, wait_until

JE = 0
LESSON = 10  # 9 words: the tenth button is empty


@pytest.mark.limit(150)
def test_whole_drill_by_keyboard(launch, fresh_home):
    program, pupil = launch()
    s = pupil.s
    pupil.dismiss_splash(key="Return")
    menu = s.wait(MENU)
    program.key(*["Down"] * (LESSON - 1))
    wait_until(lambda: s.rows(menu)[LESSON - 1].getState().contains(program.pyatspi.STATE_SELECTED), 5,
               f"row {LESSON} selected by the arrow keys")
    program.key("Return")

    def right_place(window, n):
        answer, _ = pupil.right_answer(LESSON, JE, n)
        names = [norm(b.name) for b in s.choice_buttons(window)]
        return names.index(norm(answer)) + 1

    # (question, key to press): places are read off the screen, keys are what a pupil types.
    marks = []
    for n in range(1, 10):
        w, number, prompt = s.question(n)
        assert prompt == pupil.expected_prompt(LESSON, JE, n)
        place = right_place(w, n)
        if n == 3:
            key, right = "0", False  # the empty tenth button
        elif n == 4:
            key, right = "Return", place == 5  # the focused fifth choice
        elif n == 5:
            wrong = 1 if place != 1 else 2
            key, right = str(wrong), False
        elif n % 2:
            key, right = str(place % 10), True
        else:
            key, right = f"KP_{place % 10}", True
        program.key(key)
        marks.append("○" if right else "×")

    right = marks.count("○")
    score = round(right * 100 / 9)
    results, score_line, verdict = s.results(score_line=f"得点：　{score} 点")
    assert [line[-1] for line in s.log_lines(results)[1:]] == marks
    assert program.ini_records()[("rec_je", f"pr{LESSON}")] == f"{score:3d}:"

    # Enter on the focused "メニューへ", Tab to the box and Space, Enter to start again.
    program.key("Return")
    menu = s.wait(MENU)
    for _ in range(8):
        focused = program.focused(menu)
        if focused is not None and focused.getRoleName() == "check box":
            break
        program.key("Tab")
    program.key("space")
    wait_until(lambda: s.control(menu, "check box", "１問ずつ答え合わせ").getState().contains(
        program.pyatspi.STATE_CHECKED), 5, "the box ticked by Space")
    program.key("Return")
    for n in range(1, 10):
        w, _, _ = s.question(n)
        program.key(str(right_place(w, n) % 10))
        a = s.wait(ANSWER)
        assert "正解です！" in s.labels(a)
        program.key("Return")
    s.results(score_line="得点：　100 点")
    program.key("Return")
    s.wait(MENU)
    program.key("Escape")
    assert program.wait_exit() == 0


@pytest.mark.limit(60)
def test_held_key_answers_one_question(launch, fresh_home):
    program, pupil = launch()
    s = pupil.s
    pupil.dismiss_splash()
    pupil.choose_lesson(LESSON)
    # Each key held long enough for about a hundred repeats: whether a repeat is told from
    # a new press depends on timing, so one short hold proves little either way.
    for n, key in ((1, "1"), (2, "KP_1"), (3, "1")):
        s.question(n)
        program.desk.xdotool("keydown", key)
        time.sleep(4)
        program.desk.xdotool("keyup", key)
        time.sleep(0.5)
        w, number, _ = s.question()
        assert number == n + 1, f"{key} held on question {n} answered {number - n} questions"


def hold(program, key, seconds=4):
    """Holds a key down, as a pupil leaning on the keyboard; the display repeats it (on
    by default, after 660 ms, 25 a second): about eighty repeats in four seconds."""
    program.desk.xdotool("keydown", key)
    time.sleep(seconds)
    program.desk.xdotool("keyup", key)
    time.sleep(0.5)


def showing(pupil):
    return [pupil.s.kind(w) for w in pupil.p.windows()]


@pytest.mark.limit(150)
def test_held_enter_and_space_act_once(launch, fresh_home):
    """Enter, keypad Enter and Space held on the screens where one press starts or ends a
    run: each acts once, and the score record gains at most the one run it finished."""
    lesson, old = 8, " 90: 85:100: 95: 90:"  # five words
    (fresh_home / "kavora_vexotazu.ini").write_text(f'[rec_je]\npr{lesson:02d}="{old}"\n', encoding="utf-8")
    program, pupil = launch()
    desk, s = program.desk, pupil.s
    desk.run(["xset", "r", "on"])
    assert "auto repeat:  on" in desk.run(["xset", "q"])
    record = lambda: program.ini_records()[("rec_je", f"pr{lesson:02d}")]  # noqa: E731

    pupil.dismiss_splash()
    menu = s.wait(MENU)
    row = s.rows(menu)[lesson - 1]
    program.click(row)
    wait_until(lambda: row.getState().contains(program.pyatspi.STATE_SELECTED), 5, "the row selected")
    # Enter on the menu starts the lesson; its repeats answer nothing.
    hold(program, "Return")
    s.question(1)
    assert showing(pupil) == [QUESTION]
    assert record() == old

    # Space on the focused choice answers one question.
    hold(program, "space")
    s.question(2)
    assert showing(pupil) == [QUESTION]
    pupil.run(lesson, JE, "RRR", start=2)

    # Keypad Enter on the last question ends the run: its score goes in once, and the
    # results screen's focused "メニューへ" does not take the repeats.
    s.question(5)
    hold(program, "KP_Enter")
    results, score_line, _ = s.results()
    assert showing(pupil) == [RESULTS]
    score = int(score_line.removeprefix("得点：　").removesuffix(" 点"))
    assert score in (60, 80, 100)  # the fifth choice answered the first and the last question
    after_run = f"{score:3d}:" + old[:-4]
    assert record() == after_run

    # Enter on the results screen goes to the menu, whose Enter would start the lesson again.
    hold(program, "Return")
    s.wait(MENU)
    time.sleep(0.5)
    assert showing(pupil) == [MENU]
    assert record() == after_run


@pytest.mark.limit(120)
def test_held_down_walks_through_the_lesson_list(launch, fresh_home):
    """Down held on the menu, repeated by the display itself: the selection walks down the
    list, a row per repeat, to the last lesson; Up held walks it back to the first."""
    program, pupil = launch()
    desk, s = program.desk, pupil.s
    desk.run(["xset", "r", "on"])
    assert "auto repeat:  on" in desk.run(["xset", "q"])
    pupil.dismiss_splash()
    menu = s.wait(MENU)
    rows = s.rows(menu)
    program.click(rows[0])
    selected = lambda: [n for n, row in enumerate(rows) if row.getState().contains(program.pyatspi.STATE_SELECTED)]  # noqa: E731
    wait_until(lambda: selected() == [0], 5, "the first row selected")

    # Sixteen rows need fifteen repeats: 0.66 s before the first, then 25 a second.
    hold(program, "Down", seconds=2.5)
    wait_until(lambda: selected() == [15], 5, f"the last row selected by held Down (selected: {selected()})")
    hold(program, "Up", seconds=2.5)
    wait_until(lambda: selected() == [0], 5, f"the first row selected by held Up (selected: {selected()})")
    assert showing(pupil) == [MENU]
