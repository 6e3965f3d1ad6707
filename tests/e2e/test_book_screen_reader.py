"""A teacher's book heard through a real screen reader: with a book installed, the menu's
choice of book is reached by Tab and says the volume's title, Down says the book's title,
and at the next start the menu opens saying the book chosen."""

import pytest

from harness import MENU, wait_until
from screen_reader import ScreenReader

BOOK_TITLE = "英語クラブ"


@pytest.fixture(scope="module")
def reader(desk):
    reader = ScreenReader(desk)
    yield reader
    reader.close()


@pytest.fixture
def system_books(desk):
    share = desk.tmp / "system-share"
    folder = share / "soramina/books"
    folder.mkdir(parents=True, exist_ok=True)
    book = folder / "club.csv"
    book.write_bytes(f"#書名:{BOOK_TITLE}\r\n課,英語,日本語\r\n第1課,dog,犬\r\n第1課,cat,猫\r\n".encode("cp932"))
    yield {"XDG_DATA_DIRS": str(share)}
    book.unlink()


@pytest.mark.limit(240)
def test_the_book_title_is_heard_on_the_menu(launch, fresh_home, reader, system_books):
    mark = reader.mark()
    program, pupil = launch(extra_env=system_books)
    reader.wait_for(mark, ["ソラミナ", "クリックするか、何かキーを押すと始まります。"])
    mark = reader.settle()
    program.key("space")
    menu = pupil.s.wait(MENU)
    reader.wait_for(mark, ["メニュー : ソラミナ", "教科書「Corvane」１年 上 得点は新しい順", "レッスン一覧"])

    # List, then the check box, then round to the choice of book, which says what it shows.
    mark = reader.settle()
    program.key("Tab")
    reader.wait_for(mark, ["１問ずつ答え合わせ"])
    mark = reader.mark()
    program.key("Tab")
    reader.wait_for(mark, ["教科書「Corvane」１年 上"])
    # Down opens the list of books, each title said as the pupil moves to it; Enter chooses.
    mark = reader.settle()
    program.key("Down")
    mark = reader.settle()
    program.key("Down")
    reader.wait_for(mark, [BOOK_TITLE])
    mark = reader.settle()
    program.key("Return")
    reader.wait_for(mark, [f"{BOOK_TITLE} combo box"])
    wait_until(lambda: len([a for a in program.descendants(menu) if a.getRoleName() == "list item"]) == 1, 5,
               "the book's lesson on the menu")
    program.key("Escape")
    assert program.wait_exit() == 0

    # The next start: the menu is heard with the book's title.
    mark = reader.mark()
    program, pupil = launch(extra_env=system_books)
    reader.wait_for(mark, ["クリックするか、何かキーを押すと始まります。"])
    mark = reader.settle()
    program.key("space")
    pupil.s.wait(MENU)
    reader.wait_for(mark, ["メニュー : ソラミナ", f"{BOOK_TITLE} 得点は新しい順", "レッスン一覧", "1 第1課 得点 なし"])
    program.key("Escape")
    assert program.wait_exit() == 0
