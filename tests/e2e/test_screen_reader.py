"""A whole drill heard through a real screen reader, keyboard only: what Orca says as each
screen opens (the splash's name and notice; the menu's selected lesson with its scores; a
question's prompt, then the focused choice with its place; the answer screen's verdict,
right answer, reading and the pupil's answer; the results' score and verdict) and as the
keyboard moves through the controls."""

import pytest

from harness import MENU, wait_until
from screen_reader import ScreenReader

JE = 0
LESSON = 8  # five words: buttons 6 to 10 are empty
TITLE = "8 Let's Talk2"  # drawn "・ 8.　Let's Talk2"


@pytest.fixture(scope="module")
def reader(desk):
    reader = ScreenReader(desk)
    yield reader
    reader.close()


def choice_said(name, place):
    """What Orca says of a focused choice button: its caption, its place among the ten, its key."""
    return [f"{name} push button", f"10個中{place}番目、数字キー{place % 10}"]


@pytest.mark.limit(360)
def test_a_drill_heard_through_a_screen_reader(launch, fresh_home, reader, words):
    mark = reader.mark()
    program, pupil = launch()
    def heard_after(key, expected):
        """Presses key and waits until Orca has said the expected texts in order."""
        mark = reader.mark()
        program.key(key)
        return reader.wait_for(mark, expected)

    s = pupil.s
    meaning, english, reading = zip(*words[LESSON])

    # The splash: the frameless window is named, and its notice is read.
    reader.wait_for(mark, ["ソラミナ", "クリックするか、何かキーを押すと始まります。"])
    mark = reader.settle()
    program.key("space")

    # The menu: the selected lesson is read as words, with its scores (none yet).
    menu = s.wait(MENU)
    reader.wait_for(mark, ["メニュー : ソラミナ", "得点は新しい順", "レッスン一覧", "1 Let's Start (1) 得点 なし"])
    for row in range(2, LESSON + 1):
        heard_after("Down", [f"{row} "])
    said = reader.wait_for(mark, [f"{LESSON} Let's Talk2 得点 なし"])
    assert not any("->" in text or "■" in text for text in said), said

    # Space on the focused check box ticks it, and the screen reader hears it.
    heard_after("Tab", ["１問ずつ答え合わせ check box not checked"])
    heard_after("space", ["checked"])
    check = s.control(menu, "check box", "１問ずつ答え合わせ")
    wait_until(lambda: check.getState().contains(program.pyatspi.STATE_CHECKED), 5, "the box ticked")

    # Question 1: the prompt, then the focused fifth choice with its place and key.
    mark = reader.mark()
    program.key("Return")
    w, _, _ = s.question(1)
    buttons = [b.name for b in s.choice_buttons(w)]
    reader.wait_for(mark, [TITLE, f"問題1:{meaning[0]}", *choice_said(buttons[4], 5)])
    # Tab moves to the sixth choice, an empty one, still named.
    mark = reader.mark()
    program.key("Tab")
    reader.wait_for(mark, choice_said(buttons[5], 6))

    # A wrong answer by its number key: the answer screen reads verdict, answer, reading, choice.
    wrong, place = pupil.pick(w, LESSON, JE, 1, "wrong")
    mark = reader.mark()
    program.key(str(place % 10))
    reader.wait_for(mark, ["解答", f"不正解です！ 正解：{english[0]} 読み：{reading[0]} あなたの答え：{wrong.name}",
                           "次へ push button"])

    # "次へ" by Enter; question 2 answered right.
    mark = reader.mark()
    program.key("Return")
    w, _, _ = s.question(2)
    reader.wait_for(mark, [f"問題2:{meaning[1]}", "push button"])
    right, place = pupil.pick(w, LESSON, JE, 2, "right")
    heard_after(str(place % 10), [f"正解です！ 正解：{english[1]} 読み：{reading[1]} あなたの答え：{english[1]}"])
    heard_after("Return", [f"問題3:{meaning[2]}"])

    # The rest right, each key pressed once the previous screen has been heard, as a pupil
    # who listens does: 4 of 5, a pass. The results read the score and the verdict.
    for n in (3, 4, 5):
        w, _, _ = s.question(n)
        right, place = pupil.pick(w, LESSON, JE, n, "right")
        heard_after(str(place % 10), [f"正解です！ 正解：{english[n - 1]}"])
        mark = reader.mark()
        program.key("Return")
        if n < 5:
            reader.wait_for(mark, [f"問題{n + 1}:{meaning[n]}"])
    s.results(score_line="得点：\u300080 点")
    reader.wait_for(mark, ["成績 : " + TITLE, "得点：80点 合格です！", "メニューへ push button"])
    # Captions spread out on screen are read as words.
    heard_after("Tab", ["再挑戦 push button"])

    # Back on the menu: the remembered lesson is read again, now with its score.
    heard_after("shift+Tab", ["メニューへ push button"])
    mark = reader.mark()
    program.key("Return")
    s.wait(MENU)
    reader.wait_for(mark, ["メニュー : ソラミナ", f"{LESSON} Let's Talk2 得点 80"])
    # What Orca decided to say reached the speech synthesiser, Japanese intact.
    wait_until(lambda: f"{LESSON} Let's Talk2 得点 80" in reader.written(), 10, "the row given to the synthesiser")

    # Without answer checking one question follows another directly: each is still read.
    heard_after("Tab", ["１問ずつ答え合わせ check box checked"])
    heard_after("space", ["not checked"])
    mark = reader.mark()
    program.key("Return")
    w, _, _ = s.question(1)
    reader.wait_for(mark, [f"問題1:{meaning[0]}", "push button"])
    right, place = pupil.pick(w, LESSON, JE, 1, "right")
    mark = reader.mark()
    program.key(str(place % 10))
    w, _, _ = s.question(2)
    reader.wait_for(mark, [f"問題2:{meaning[1]}", "push button", "10個中5番目"])

    # Every screen was announced as it opened, and once: none left out, none twice (as a
    # window manager's second activation of the same window would make it). Each key above
    # came after its screen had been announced.
    question, answer = f"{TITLE} frame.", "解答 frame."
    announced = [text for text in reader.spoken() if text.endswith(" frame.") or text == "ソラミナ."]
    assert announced == ["ソラミナ.", "メニュー : ソラミナ frame.", *[question, answer] * 5, f"成績 : {TITLE} frame.",
                         "メニュー : ソラミナ frame.", question, question], announced

    program.press(s.control(w, "push button", "中止"))
    s.results()
    program.key("Return")
    s.wait(MENU)
    program.key("Escape")
    assert program.wait_exit() == 0
