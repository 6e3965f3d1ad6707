"""Only the scores a pupil earned reach the score file: after a review with nothing left
to ask, whatever button follows (メニューへ, 再挑戦 before an answer, 間違いのみ once more),
the record on disk stays as the first run left it. The buttons are pressed through the
accessibility action, as a screen reader or switch access does: no input event reaches
the program before the button's work starts."""

import pytest

from harness import MENU, showing, wait_until

JE = 0


def results_shown(pupil, score_line, verdict):
    w, shown_line, shown_verdict = pupil.s.results(score_line=score_line)
    assert (shown_line, shown_verdict) == (score_line, verdict)
    return w


def button(pupil, window, name):
    return pupil.s.control(window, "push button", name)


def gone(acc):
    try:
        return not showing(acc)
    except Exception:  # the page's accessible object went with it
        return True


def next_results(program, pupil, results, name, score_line, verdict):
    """Presses a button that opens a results screen just like this one; waits for the
    new one, not the page it replaces."""
    old = button(pupil, results, "メニューへ")
    program.press(button(pupil, results, name))
    wait_until(lambda: gone(old), 5, "the earlier results screen to go")
    return results_shown(pupil, score_line, verdict)


@pytest.mark.limit(90)
@pytest.mark.parametrize("follow", ["menu", "retry", "review then menu"])
def test_nothing_after_an_empty_review_is_stored(launch, fresh_home, follow):
    program, pupil = launch()
    s = pupil.s
    pupil.dismiss_splash()

    pupil.choose_lesson(8)
    pupil.run(8, JE, "WRRRR", how="press")
    results = results_shown(pupil, "得点：　80 点", "合格です！")
    assert program.ini_records() == {("rec_je", "pr08"): " 80:"}

    program.press(button(pupil, results, "間違いのみ"))
    pupil.run(8, JE, "R", how="press")
    results = results_shown(pupil, "得点：　100 点", "合格です！")
    program.press(button(pupil, results, "間違いのみ"))
    results = results_shown(pupil, "得点：　", "すべて正解しています。")

    if follow == "menu":
        program.press(button(pupil, results, "メニューへ"))
        s.wait(MENU)
    elif follow == "retry":
        program.press(button(pupil, results, "再挑戦"))
        s.question(1)
    else:
        results = next_results(program, pupil, results, "間違いのみ", "得点：　", "すべて正解しています。")
        program.press(button(pupil, results, "メニューへ"))
        s.wait(MENU)
    # Any write of the results screen is done before the next screen opens.
    assert program.ini_records() == {("rec_je", "pr08"): " 80:"}, program.ini_text()

    # The pupil ends the program from the menu; the file is what the first run left.
    if follow == "retry":
        w, _, _ = s.question(1)
        program.press(s.control(w, "push button", "中止"))
        results = results_shown(pupil, "得点：　0 点", "不合格です！")
        program.press(button(pupil, results, "メニューへ"))
    menu = s.wait(MENU)
    program.press(s.control(menu, "push button", "終了"))
    assert program.wait_exit() == 0
    assert program.ini_records() == {("rec_je", "pr08"): " 80:"}, program.ini_text()
