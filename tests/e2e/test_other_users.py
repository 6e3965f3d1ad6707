"""Records another user planted are not shown: where the config folder is a shared one
(mode 1777, anyone may add names), another account puts a link to a file of its own
choosing in the score file's place. The menu shows no records at all, not the planted
ones, and stderr says once why; once the file is the pupil's own again, its records show."""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

from harness import INI_NAME, MENU, row_scores, wait_until

PLANTED = b'[rec_je]\npr01=" 99: 99:"\npr08=" 99:"\n\n[rec_ej]\npr01=" 99:"\n'


def as_nobody(*command):
    subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", *command], check=True)


@pytest.mark.limit(120)
def test_records_another_user_planted_are_not_shown(launch):
    if os.geteuid() != 0:
        pytest.skip("needs root: another account (nobody) plants the file")
    # Under a folder of the test's own that the account nobody may enter.
    top = Path(tempfile.mkdtemp(prefix="soramina-shared-"))
    try:
        top.chmod(0o755)
        attackers = top / "attackers"
        attackers.mkdir()
        shutil.chown(attackers, "nobody")
        planted_target = attackers / "records.ini"
        as_nobody("sh", "-c", 'printf "%s" "$1" >"$2"', "sh", PLANTED.decode(), str(planted_target))
        home = top / "home"
        config = home / ".config"
        config.mkdir(parents=True)
        home.chmod(0o755)
        config.chmod(0o1777)
        ini = config / INI_NAME
        as_nobody("ln", "-s", str(planted_target), str(ini))

        program, pupil = launch(home=home)
        menu = pupil.dismiss_splash()
        shown = [row_scores(row.name) for row in pupil.s.rows(menu)]
        assert shown == [[]] * 16, shown
        line = f"soramina: 得点記録を読みませんでした: {ini}: ほかのユーザーが作ったリンクです\n"
        wait_until(lambda: line in program.stderr_path.read_text(encoding="utf-8"), 5, f"{line!r} on stderr")
        # Once, though the menu reads every record (the output file may hold earlier runs').
        assert program.stderr_path.read_text(encoding="utf-8").count(line) == 1
        assert ini.is_symlink() and os.readlink(ini) == str(planted_target), "the planted link was touched"
        assert planted_target.read_bytes() == PLANTED
        program.press(pupil.s.control(menu, "push button", "終了"))
        assert program.wait_exit() == 0

        # The same records in a file of the pupil's own are shown.
        ini.unlink()
        ini.write_bytes(PLANTED)
        program, pupil = launch(home=home)
        menu = pupil.dismiss_splash()
        rows = pupil.s.rows(menu)
        assert row_scores(rows[0].name) == [99, 99] and row_scores(rows[7].name) == [99], [r.name for r in rows]
        program.press(pupil.s.control(menu, "push button", "終了"))
        assert program.wait_exit() == 0
        assert f"得点記録を読みませんでした: {ini}" not in program.stderr_path.read_text(encoding="utf-8")
    finally:
        shutil.rmtree(top, ignore_errors=True)
