"""Teachers' word books on the real program: a book put in a system books folder is on the
menu, chosen and drilled to the results by keyboard alone, its score goes to its own record
and the built-in volume's file stays byte for byte; the choice is there at the next start.
`soramina FILE` opens that book; with a broken file it says why and the built-in volume
still works."""

import re

import pytest

from harness import MENU, norm, showing, text_of, wait_until

# Excel's "CSV" on Japanese Windows: code page 932, CR LF.
BOOK_TITLE = "英語クラブ"
BOOK_ROWS = [("第1課", "dog", "犬", "ドッグ"), ("第1課", "cat", "猫", "キャット"),
             ("第2課", "sun", "太陽", "サン"), ("第2課", "moon", "月", "ムーン"), ("第2課", "star", "星", "スター")]
BUILTIN_INI = '[rec_je]\r\npr01=" 50:"\r\n; kept as it is\r\n'


def book_bytes(rows=BOOK_ROWS):
    text = "課,英語,日本語,読み,\r\n" + "".join(f"{l},{e},{j},{r},\r\n" for l, e, j, r in rows)
    return text.encode("cp932")


def edition_code(title):
    """The book's records are named by FNV-1a over its title's UTF-16 units."""
    h = 0xcbf29ce484222325
    for byte in title.encode("utf-16-le"):
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return f"tazu-book-{h:016x}"


def lesson_rows(program, menu):
    return [a for a in program.descendants(menu) if a.getRoleName() == "list item"]


def book_choice(program, menu):
    found = [a for a in program.descendants(menu) if a.getRoleName() == "combo box"]
    return found[0] if found else None


def focus_on(program, menu, role, what, limit=10):
    for _ in range(limit):
        focused = program.focused(menu)
        if focused is not None and focused.getRoleName() == role:
            return focused
        program.key("Tab")
    raise AssertionError(f"Tab never reached {what}")


def drill_book_lesson_by_keyboard(program, s, words):
    """Answers every question of the lesson right with its number key; words: [(english, meaning)]."""
    for n, (english, meaning) in enumerate(words, 1):
        w, number, prompt = s.question(n)
        assert prompt == meaning
        names = [norm(b.name) for b in s.choice_buttons(w)]
        program.key(str((names.index(english) + 1) % 10))


@pytest.fixture
def system_books(desk):
    share = desk.tmp / "system-share"
    folder = share / "soramina/books"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "club.csv").write_bytes(b"#title:" + BOOK_TITLE.encode("cp932") + b"\r\n" + book_bytes())
    # Not a book: it is told on stderr and left off the menu.
    (folder / "broken.csv").write_bytes(b"caf\xe9\r\n")
    yield {"XDG_DATA_DIRS": str(share), "XDG_DATA_HOME": str(desk.tmp / "home/.local/share")}
    for f in folder.iterdir():
        f.unlink()


@pytest.mark.limit(150)
def test_installed_book_is_chosen_drilled_and_remembered(launch, fresh_home, system_books, desk):
    builtin_ini = fresh_home / "kavora_vexotazu.ini"
    builtin_ini.write_bytes(BUILTIN_INI.encode())
    before = builtin_ini.stat()

    program, pupil = launch(extra_env=system_books)
    s = pupil.s
    menu = pupil.dismiss_splash(key="Return")
    choice = book_choice(program, menu)
    assert choice is not None, "no choice of book on the menu"
    # Spoken by the title it shows, described as the choice of book.
    assert norm(choice.name) == norm("教科書「Corvane」１年 上") and choice.description == "単語帳"
    assert len(lesson_rows(program, menu)) == 16
    assert "broken.csv: 文字コードが読み取れません" in program.stderr_path.read_text(encoding="utf-8")

    # Tab to the choice of book, Down opens its list, Down and Enter choose the book: its two
    # lessons replace the sixteen.
    focus_on(program, menu, "combo box", "the choice of book")
    program.key("Down")
    wait_until(lambda: any(a.getRoleName() in ("list item", "menu item") and a.name == BOOK_TITLE
                           and showing(a) for a in program.descendants(program.app())), 5, "the list of books")
    program.key("Down", "Return")
    wait_until(lambda: len(lesson_rows(program, menu)) == 2, 5, "the book's two lessons on the menu")
    wait_until(lambda: book_choice(program, menu).name == BOOK_TITLE, 5, "the book's title spoken by the choice")
    focused = program.focused(menu)
    assert focused is not None and focused.getRoleName() == "combo box", \
        f"the focus left the choice of book for {focused and (focused.getRoleName(), focused.name)}"
    assert "第2課" in lesson_rows(program, menu)[1].name
    assert BOOK_TITLE in (menu.description or "") + " ".join(
        (w.description or "") for w in program.windows()), "the book's title is not spoken with the menu"

    # To the list, the second lesson, Enter; every answer by its number key.
    focus_on(program, menu, "list", "the lesson list")
    program.key("Down")
    wait_until(lambda: lesson_rows(program, menu)[1].getState().contains(program.pyatspi.STATE_SELECTED), 5,
               "lesson 2 selected")
    program.key("Return")
    drill_book_lesson_by_keyboard(program, s, [("sun", "太陽"), ("moon", "月"), ("star", "星")])
    results, score_line, verdict = s.results(score_line="得点：　100 点")
    assert any(BOOK_TITLE in t for t in s.labels(results)), "the results heading lacks the book's title"

    book_ini = fresh_home / f"kavora_vexo{edition_code(BOOK_TITLE)}.ini"
    wait_until(book_ini.exists, 5, f"the book's own record file {book_ini.name}")
    text = book_ini.read_text(encoding="utf-8")
    assert re.search(r'^pr02="?100:"?\s*$', text, re.M) and "[rec_je]" in text, text
    assert builtin_ini.read_bytes() == BUILTIN_INI.encode()
    assert builtin_ini.stat().st_mtime_ns == before.st_mtime_ns

    program.key("Return")  # メニューへ
    menu = s.wait(MENU)
    program.key("Escape")
    assert program.wait_exit() == 0

    # The next start opens on the book chosen.
    program, pupil = launch(extra_env=system_books)
    menu = pupil.dismiss_splash(key="Return")
    wait_until(lambda: len(lesson_rows(program, menu)) == 2, 5, "the remembered book's lessons")
    assert re.search(r"100", lesson_rows(program, menu)[1].name)
    program.key("Escape")
    assert program.wait_exit() == 0
    assert builtin_ini.read_bytes() == BUILTIN_INI.encode()


@pytest.mark.limit(120)
def test_a_broken_file_says_why_and_the_builtin_volume_works(launch, fresh_home, desk):
    broken = desk.tmp / "unit3.csv"
    broken.write_bytes(b"english,japanese\r\ndog,\r\ncaf\xe9,\r\n")
    program, pupil = launch(args=[broken])
    box = program.wait_window("ソラミナ", timeout=15)
    said = " ".join(text_of(a) for a in program.descendants(box) if a.getRoleName() == "label")
    assert "単語帳を開けませんでした" in said and "文字コードが読み取れません" in said, said
    assert f"{broken}: 文字コードが読み取れません" in program.stderr_path.read_text(encoding="utf-8")
    program.key("Return")

    s = pupil.s
    menu = pupil.dismiss_splash(key="Return")
    assert book_choice(program, menu) is None
    assert len(lesson_rows(program, menu)) == 16
    pupil.choose_lesson(12)
    pupil.run(12, 0, "RRRRR")
    s.results(score_line="得点：　100 点")
    wait_until(lambda: program.ini_records().get(("rec_je", "pr12")) == "100:", 5, "the built-in record")
    program.key("Return")
    s.wait(MENU)
    program.key("Escape")
    assert program.wait_exit() == 0


@pytest.mark.limit(90)
def test_a_book_file_named_on_the_command_line_opens_that_book(launch, fresh_home, desk):
    book = desk.tmp / "夏の単語.csv"
    book.write_bytes(book_bytes(BOOK_ROWS[:2]))
    program, pupil = launch(args=[book])
    menu = pupil.dismiss_splash(key="Return")
    wait_until(lambda: len(lesson_rows(program, menu)) == 1, 5, "the opened book's one lesson")
    assert "第1課" in lesson_rows(program, menu)[0].name
    assert book_choice(program, menu) is not None
    program.key("Escape")
    assert program.wait_exit() == 0
