"""A whole drill by keyboard alone: the splash, the lesson list, number keys of the main
row and of the keypad (0 for the tenth, empty button), Enter on the focused choice, the
answer screen, the results, and Esc to end; a key held down answers one question."""

import time

import pytest

from harness import ANSWER, MENU, norm, wait_until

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
