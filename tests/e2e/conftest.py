"""Fixtures of the end-to-end journeys.

Run one journey file alone (after `make build`), from the top folder:

    cd build && ctest -R e2e.test_lessons --output-on-failure
    PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -p no:cacheprovider tests/e2e/test_lessons.py
    ... -k restart        # one journey of the file

(/usr/bin/python3: Debian's pyatspi is installed for the system Python only.)

SORAMINA_BINARY names the program (default build/app/soramina); screenshots and output go
to SORAMINA_E2E_OUT/SORAMINA_E2E_NAME (default build/e2e/journeys). The process gets one
private desktop (`desk`); `launch()` starts the program on it with the desktop's private home.
A journey's time limit is its `limit` mark (seconds); a hang fails the journey.
"""

import os
import signal
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
from harness import Desktop, Pupil, load_words  # noqa: E402

SOURCE = Path(__file__).resolve().parents[2]
BINARY = Path(os.environ.get("SORAMINA_BINARY", SOURCE / "build/app/soramina"))
OUT = Path(os.environ.get("SORAMINA_E2E_OUT", SOURCE / "build/e2e"))
DEFAULT_LIMIT = 90


def pytest_configure(config):
    config.addinivalue_line("markers", "limit(seconds): the journey's time limit")


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.failed:
        item.failed_somewhere = True


@pytest.fixture(scope="session")
def desk():
    # One desktop for the whole process: the accessibility library cannot move to new buses.
    if not BINARY.exists():
        pytest.fail(f"no program at {BINARY}: build it first")
    with Desktop(OUT / os.environ.get("SORAMINA_E2E_NAME", "journeys")) as d:
        yield d


@pytest.fixture(scope="session")
def words():
    return load_words(SOURCE / "content/builtin_words.cpp")


@pytest.fixture
def launch(desk, words, request):
    """launch() starts one run of the program; returns (program, pupil). Runs of one journey
    share the desktop's home folder, so scores carry over from run to run."""
    programs = []

    def start(**kwargs):
        name = f"{request.node.name}-{len(programs) + 1}"
        program = desk.start_program(BINARY, name=name, **kwargs)
        programs.append(program)
        return program, Pupil(program, words)

    yield start
    if getattr(request.node, "failed_somewhere", False):
        shot = desk.screenshot(desk.out_dir / f"{request.node.name}.png")
        print(f"screenshot: {shot}; program output: {desk.out_dir}/{request.node.name}-N.out/.err")
    for program in programs:
        program.stop()


@pytest.fixture
def fresh_home(desk):
    """Clears the score file, for journeys that start from a first use."""
    config = desk.tmp / "home/.config"
    for f in config.glob("kavora_*"):
        f.unlink()
    return config


@pytest.fixture(autouse=True)
def time_limit(request):
    mark = request.node.get_closest_marker("limit")
    seconds = mark.args[0] if mark else DEFAULT_LIMIT

    def expire(signum, frame):
        raise TimeoutError(f"journey took longer than its limit of {seconds} s")

    previous = signal.signal(signal.SIGALRM, expire)
    signal.alarm(seconds)
    yield
    signal.alarm(0)
    signal.signal(signal.SIGALRM, previous)
