"""Whole lessons in both directions, with and without the answer screen: right answers,
wrong ones and empty buttons; results, retry, review, abort; the menu rows after each;
the scores on disk and on the menu again after the program is restarted."""

import pytest

from harness import ANSWER, MENU, QUESTION, assert_active_with_focus, assert_centred, row_scores, wait_until

JE, EJ = 0, 1


def expect_results(pupil, score, verdict, log_marks):
    """The results screen shows this score line, verdict and one log line per mark."""
    expected = "得点：　" if score is None else f"得点：　{score} 点"
    try:
        w, score_line, shown_verdict = pupil.s.results(score_line=expected)
    except AssertionError:
        w, score_line, shown_verdict = pupil.s.results()
        assert score_line == expected
    assert shown_verdict == verdict
    lines = pupil.s.log_lines(w)
    assert "問" in lines[0] and "あなたの答え" in lines[0], f"no header line: {lines[:1]}"
    assert [line[-1] for line in lines[1:]] == list(log_marks), lines
    return w


def expect_screen_placed(program, window, what):
    # Centred on the real display, active, and the keyboard focus on a button of it.
    assert_centred(program, window, what)
    assert_active_with_focus(program, window, "push button", what)


def menu_scores(pupil, lesson):
    menu = pupil.s.wait(MENU)
    return row_scores(pupil.s.rows(menu)[lesson - 1].name)


@pytest.mark.limit(150)
def test_lessons_both_directions_then_restart(launch, fresh_home):
    program, pupil = launch()
    s = pupil.s
    pupil.dismiss_splash()

    # Lesson 8 (5 words), Japanese to English, no answer screen.
    w, number, prompt = pupil.choose_lesson(8)
    assert (number, prompt) == (1, pupil.expected_prompt(8, JE, 1))
    expect_screen_placed(program, w, "the question screen")
    assert program.focused(w).name == s.choice_buttons(w)[4].name, "focus is not on the fifth choice"
    pupil.run(8, JE, "RWERR")
    results = expect_results(pupil, 60, "不合格です！", "○××○○")
    expect_screen_placed(program, results, "the results screen")
    lines = s.log_lines(results)
    assert lines[3].startswith(" 3: ") and lines[3].rstrip("×").endswith(" " * 16), \
        f"the empty button's answer column is not empty: {lines[3]!r}"
    assert program.ini_records()[("rec_je", "pr08")] == " 60:"

    # A full retry counts only its own answers (3 + 4 right of 10 would show 70 or more).
    program.click(s.control(results, "push button", "再挑戦"))
    pupil.run(8, JE, "RRRRW")
    results = expect_results(pupil, 80, "合格です！", "○○○○×")
    assert program.ini_records()[("rec_je", "pr08")] == " 80: 60:"

    # The review asks only question 5, the one wrong in the retry, and stores nothing.
    program.click(s.control(results, "push button", "間違いのみ"))
    w, number, _ = s.question()
    assert number == 5
    pupil.run(8, JE, "R", start=5)
    results = expect_results(pupil, 100, "合格です！", "○")
    # A second review has nothing left to ask.
    program.press(s.control(results, "push button", "間違いのみ"))
    results = expect_results(pupil, None, "すべて正解しています。", "")
    assert program.ini_records()[("rec_je", "pr08")] == " 80: 60:"

    program.click(s.control(results, "push button", "メニューへ"))
    menu = s.wait(MENU)
    expect_screen_placed_menu(program, menu)
    rows = s.rows(menu)
    assert rows[7].getState().contains(program.pyatspi.STATE_SELECTED), "lesson 8 is not selected again"
    assert row_scores(rows[7].name) == [80, 60]
    assert all(row_scores(r.name) == [] for i, r in enumerate(rows) if i != 7)

    # Lesson 12 (5 words), English to Japanese, with the answer screen.
    program.click(s.control(menu, "radio button", "英語→日本語"))
    wait_until(lambda: all(row_scores(r.name) == [] for r in s.rows(menu)), 5, "the ej scores (none yet)")
    program.click(s.control(menu, "check box", "１問ずつ答え合わせ"))
    w, number, prompt = pupil.choose_lesson(12)
    assert prompt == pupil.expected_prompt(12, EJ, 1)
    shown = pupil.run(12, EJ, "REWRR", checking=True)
    for n, (labels, mark) in enumerate(zip(shown, "REWRR"), 1):
        meaning, english, reading = pupil.words[12][n - 1]
        assert f"問題{n}:{english}" in labels and meaning in labels and reading in labels, labels
        assert ("正解です！" if mark == "R" else "不正解です！") in labels, labels
    results = expect_results(pupil, 60, "不合格です！", "○××○○")
    assert program.ini_records()[("rec_ej", "pr12")] == " 60:"
    assert s.control(results, "check box", "１問ずつ答え合わせ").getState().contains(program.pyatspi.STATE_CHECKED)

    # Review without the answer screen: the box cleared on the results screen.
    program.click(s.control(results, "check box", "１問ずつ答え合わせ"))
    program.click(s.control(results, "push button", "間違いのみ"))
    pupil.run(12, EJ, "-RR")
    assert not any(s.kind(w) == ANSWER for w in program.windows())
    results = expect_results(pupil, 100, "合格です！", "○○")

    # Abort at question 4 of a retry after two answers: score of those two, nothing stored.
    program.click(s.control(results, "push button", "再挑戦"))
    pupil.run(12, EJ, "RW")
    w, number, _ = s.question(3)
    program.click(s.control(w, "push button", "中止"))
    results = expect_results(pupil, 50, "不合格です！", "○×")
    assert program.ini_records()[("rec_ej", "pr12")] == " 60:"
    program.click(s.control(results, "push button", "メニューへ"))
    menu = s.wait(MENU)
    assert s.control(menu, "radio button", "英語→日本語").getState().contains(program.pyatspi.STATE_CHECKED)
    assert not s.control(menu, "check box", "１問ずつ答え合わせ").getState().contains(
        program.pyatspi.STATE_CHECKED)
    assert row_scores(s.rows(menu)[11].name) == [60]
    program.press(s.control(menu, "push button", "終了"))
    assert program.wait_exit() == 0

    # Restarted: the scores come back from disk, the options as at every start.
    program, pupil = launch()
    s = pupil.s
    pupil.dismiss_splash()
    assert menu_scores(pupil, 8) == [80, 60]
    menu = s.wait(MENU)
    assert s.control(menu, "radio button", "日本語→英語").getState().contains(program.pyatspi.STATE_CHECKED)
    program.click(s.control(menu, "radio button", "英語→日本語"))
    wait_until(lambda: row_scores(s.rows(menu)[11].name) == [60], 5, "lesson 12's ej score")
    assert row_scores(s.rows(menu)[7].name) == []
    records = program.ini_records()
    assert records == {("rec_je", "pr08"): " 80: 60:", ("rec_ej", "pr12"): " 60:"}, records


def expect_screen_placed_menu(program, menu):
    assert_centred(program, menu, "the menu")
    assert_active_with_focus(program, menu, "list", "the menu")


@pytest.mark.limit(60)
def test_answer_screen_order_and_placement(launch, fresh_home):
    """Each answer screen and the question after it open centred and active; "次へ"
    after the last question leads to the results."""
    program, pupil = launch()
    s = pupil.s
    menu = pupil.dismiss_splash()
    program.click(s.control(menu, "check box", "１問ずつ答え合わせ"))
    pupil.choose_lesson(11)  # 7 words
    for n in range(1, 8):
        w, number, _ = s.question(n)
        expect_screen_placed(program, w, f"question {n}")
        pupil.answer(11, JE, n, "right" if n % 2 else "wrong")
        a = s.wait(ANSWER)
        expect_screen_placed(program, a, f"answer screen {n}")
        pupil.next()
    expect_results(pupil, 57, "不合格です！", "○×○×○×○")
    assert not any(s.kind(w) in (QUESTION, ANSWER) for w in program.windows())
