"""A lesson finished where the score cannot be saved: a disk with no room left, a folder that
cannot be written. The score file keeps every byte it had, the results screen tells the pupil
(and a screen reader) that the score was not saved, a line on stderr tells a teacher which file
and why, and the drill goes on. Once the fault is gone, the next score is saved next to the
old ones."""

import errno
import hashlib
import os
import subprocess

import pytest

from harness import ANSWER, INI_NAME, MENU, row_scores, wait_until
from screen_reader import ScreenReader

JE = 0
LESSON = 8  # five words
NOT_SAVED = "点数を保存できませんでした。先生に知らせてください。"
# A pupil's file after a few lessons.
ORDINARY = (b'[rec_je]\npr01=" 85:"\npr02="  5:100: 85:"\npr08=" 60: 40:"\n\n'
            b'[rec_ej]\npr01=" 70:"\npr08="100: 90: 80:"\n')


def fingerprint(path):
    data = path.read_bytes()
    return f"{len(data)} bytes, sha256 {hashlib.sha256(data).hexdigest()}"


@pytest.fixture
def small_mount(desk):
    """mount(folder, size, read_only=False): a private tmpfs on folder; unmounted at the end."""
    mounted = []

    def mount(folder, size):
        folder.mkdir(parents=True, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs", str(folder)], check=True)
        mounted.append(folder)

    yield mount
    for folder in reversed(mounted):
        if subprocess.run(["umount", str(folder)]).returncode != 0:
            subprocess.run(["umount", "-l", str(folder)])


def needs_root():
    if os.geteuid() != 0:
        pytest.skip("mounting a small file system needs root (CI runs the suite as root)")


def finish_lesson_unsaved(launch, home, reason):
    """Runs lesson 8 to a pass of 80 whose save fails; checks the screen, the description and
    stderr; goes back to the menu. Returns (program, pupil)."""
    program, pupil = launch(home=home)
    pupil.dismiss_splash()
    pupil.choose_lesson(LESSON)
    pupil.run(LESSON, JE, "RRRRW")
    w, score_line, verdict = pupil.s.results(score_line="得点：\u300080 点")
    assert verdict == "合格です！"

    def message_shown():
        return [a for a in program.find_all(w, "label") if a.name == NOT_SAVED and a.getState().contains(
            program.pyatspi.STATE_SHOWING)]

    wait_until(message_shown, 10, "the message that the score was not saved")
    # A screen reader hears it with the score.
    assert w.description == f"得点：80点 合格です！ {NOT_SAVED}", w.description
    ini = home / ".config" / INI_NAME
    line = f"soramina: 点数を保存できませんでした: {ini}: {os.strerror(reason)}"
    wait_until(lambda: line in program.stderr_path.read_text(encoding="utf-8"), 5, f"the line {line!r} on stderr")

    # The drill goes on: the menu shows the records as they were.
    program.click(pupil.s.control(w, "push button", "メニューへ"))
    menu = pupil.s.wait(MENU)
    assert row_scores(pupil.s.rows(menu)[LESSON - 1].name) == [60, 40]
    return program, pupil


def save_again(program, pupil, ini, before):
    """A retry once the fault is gone: the new score is saved next to every old record."""
    pupil.choose_lesson(LESSON)
    pupil.run(LESSON, JE, "RRRRR")
    w, _, _ = pupil.s.results(score_line="得点：\u3000100 点")
    assert not [a for a in program.find_all(w, "label") if a.name == NOT_SAVED
                and a.getState().contains(program.pyatspi.STATE_SHOWING)]
    wait_until(lambda: ini.read_bytes() != before, 10, "the new score on disk")
    assert ini.read_bytes() == before.replace(b'pr08=" 60: 40:"', b'pr08=100: 60: 40:')
    program.click(pupil.s.control(w, "push button", "メニューへ"))
    pupil.s.wait(MENU)
    program.key("Escape")
    assert program.wait_exit() == 0


@pytest.mark.limit(120)
def test_a_lesson_finished_on_a_full_disk(launch, desk, small_mount):
    needs_root()
    home = desk.tmp / "full-disk-home"
    config = home / ".config"
    small_mount(config, "16k")
    ini = config / INI_NAME
    ini.write_bytes(ORDINARY)
    # A filler takes every page that is left.
    filler = os.open(config / "filler", os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        while True:
            os.write(filler, b"\0" * 512)
    except OSError as error:
        assert error.errno == errno.ENOSPC
    finally:
        os.close(filler)
    before = ini.read_bytes()
    print(f"full disk, before: {fingerprint(ini)}; free {os.statvfs(config).f_bavail} blocks")

    program, pupil = finish_lesson_unsaved(launch, home, errno.ENOSPC)
    print(f"full disk, after the failed save: {fingerprint(ini)}")
    assert ini.read_bytes() == before
    assert sorted(p.name for p in config.iterdir()) == sorted([INI_NAME, "filler"]), "something was left behind"

    (config / "filler").unlink()
    save_again(program, pupil, ini, before)
    print(f"full disk, after the filler went and a retry: {fingerprint(ini)}")


def read_only_folder(desk, small_mount, name):
    """A home whose config folder holds the ordinary file and cannot be written; returns
    (home, the reason a save gives, a function that makes the folder writable again)."""
    home = desk.tmp / name
    config = home / ".config"
    ini = config / INI_NAME
    if os.geteuid() == 0:
        # Root writes through permission bits; a read-only mount holds for everyone.
        small_mount(config, "64k")
        ini.write_bytes(ORDINARY)
        subprocess.run(["mount", "-o", "remount,ro", str(config)], check=True)
        return home, errno.EROFS, lambda: subprocess.run(["mount", "-o", "remount,rw", str(config)], check=True)
    config.mkdir(parents=True)
    ini.write_bytes(ORDINARY)
    config.chmod(0o555)
    return home, errno.EACCES, lambda: config.chmod(0o755)


@pytest.mark.limit(120)
def test_a_lesson_finished_with_a_read_only_folder(launch, desk, small_mount):
    home, reason, writable_again = read_only_folder(desk, small_mount, "read-only-home")
    ini = home / ".config" / INI_NAME
    before = ini.read_bytes()
    print(f"read-only folder, before: {fingerprint(ini)}")
    try:
        program, pupil = finish_lesson_unsaved(launch, home, reason)
        print(f"read-only folder, after the failed save: {fingerprint(ini)}")
        assert ini.read_bytes() == before
    finally:
        writable_again()
    save_again(program, pupil, ini, before)
    print(f"read-only folder, after it was writable again and a retry: {fingerprint(ini)}")


@pytest.mark.limit(240)
def test_a_screen_reader_hears_that_the_score_was_not_saved(launch, desk, small_mount, words):
    """Keyboard only, with Orca: the results are read with the message, right after the score."""
    reader = ScreenReader(desk)
    try:
        home, _, writable_again = read_only_folder(desk, small_mount, "read-only-home-heard")
        mark = reader.mark()
        program, pupil = launch(home=home)

        def heard_after(key, expected):
            mark = reader.mark()
            program.key(key)
            return reader.wait_for(mark, expected)

        meaning, english, _ = zip(*words[LESSON])
        reader.wait_for(mark, ["ソラミナ"])
        mark = reader.settle()
        program.key("space")
        pupil.s.wait(MENU)
        reader.wait_for(mark, ["メニュー : ソラミナ"])
        for _ in range(2, LESSON + 1):
            program.key("Down")
        heard_after("Tab", ["１問ずつ答え合わせ check box not checked"])
        heard_after("space", ["checked"])
        heard_after("Return", [f"問題1:{meaning[0]}"])
        # Four right, one wrong: 80, a pass, each answer heard before the next key.
        for n in range(1, 6):
            w, _, _ = pupil.s.question(n)
            _, place = pupil.pick(w, LESSON, JE, n, "right" if n < 5 else "wrong")
            heard_after(str(place % 10), ["正解です！" if n < 5 else "不正解です！"])
            if n < 5:
                heard_after("Return", [f"問題{n + 1}:{meaning[n]}"])
        heard_after("Return", ["成績 : 8 Let's Talk2", f"得点：80点 合格です！ {NOT_SAVED}", "メニューへ push button"])
        writable_again()
    finally:
        reader.close()


@pytest.mark.limit(240)
def test_every_other_fault_in_one_sitting(launch, desk):
    """A directory where the file should be, an immutable file or folder, a read-only file:
    one run of the program meets them one after another, the pupil retrying each time."""
    home = desk.tmp / "faults-home"
    config = home / ".config"
    config.mkdir(parents=True)
    ini = config / INI_NAME
    kept = config / "kept-aside"
    ini.write_bytes(ORDINARY)
    before = ini.read_bytes()
    root = os.geteuid() == 0

    def chattr(flag, path):
        return subprocess.run(["chattr", flag, str(path)], capture_output=True).returncode == 0

    def directory_in_place():
        ini.rename(kept)
        ini.mkdir()
        return errno.EISDIR, kept, lambda: (ini.rmdir(), kept.rename(ini))

    def immutable(path):
        def apply():
            if not chattr("+i", path):
                return None
            return errno.EPERM, ini, lambda: chattr("-i", path)
        return apply

    def read_only_file():
        if root:
            # Root writes through permission bits: a read-only bind mount of the file holds.
            subprocess.run(["mount", "--bind", str(ini), str(ini)], check=True)
            subprocess.run(["mount", "-o", "remount,ro,bind", str(ini)], check=True)
            return errno.EROFS, ini, lambda: subprocess.run(["umount", str(ini)], check=True)
        ini.chmod(0o444)
        return errno.EACCES, ini, lambda: ini.chmod(0o644)

    faults = [("a directory where the file should be", directory_in_place),
              ("an immutable file", immutable(ini)),
              ("an immutable folder", immutable(config)),
              ("a read-only file", read_only_file)]

    program, pupil = launch(home=home)
    pupil.dismiss_splash()
    results = None
    met = 0
    for name, apply in faults:
        fault = apply()
        if fault is None:
            print(f"{name}: cannot be made here (no immutable attribute on this file system or without root)")
            continue
        reason, holder, undo = fault
        try:
            print(f"{name}, before: {fingerprint(holder)}")
            if results is None:
                pupil.choose_lesson(LESSON)
            else:
                program.click(pupil.s.control(results, "push button", "再挑戦"))
            pupil.run(LESSON, JE, "RRRRW")
            results, _, _ = pupil.s.results(score_line="得点：\u300080 点")
            wait_until(lambda: [a for a in program.find_all(results, "label") if a.name == NOT_SAVED
                                and a.getState().contains(program.pyatspi.STATE_SHOWING)], 10,
                       f"the message after {name}")
            line = f"soramina: 点数を保存できませんでした: {ini}: {os.strerror(reason)}"
            wait_until(lambda: line in program.stderr_path.read_text(encoding="utf-8"), 5, f"{line!r} on stderr")
            print(f"{name}, after the failed save: {fingerprint(holder)}")
            assert holder.read_bytes() == before
        finally:
            undo()
        met += 1
    assert met >= 2, "too few faults could be made to mean anything"

    # All faults gone: the retry is saved, next to every old record.
    program.click(pupil.s.control(results, "push button", "再挑戦"))
    pupil.run(LESSON, JE, "RRRRR")
    pupil.s.results(score_line="得点：\u3000100 点")
    wait_until(lambda: ini.read_bytes() != before, 10, "the new score on disk")
    assert ini.read_bytes() == before.replace(b'pr08=" 60: 40:"', b'pr08=100: 60: 40:')
    print(f"after the faults went and a retry: {fingerprint(ini)}")
