"""The start that the screen benchmarks on the one-year database share: the
script runs again inside its own display and session bus, then the real
hourlark starts in a private home on a copy of the one-year database, driven
through WebKitWebDriver like the web end-to-end tests."""

import argparse
import contextlib
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "web"))


def outside_session(script, argv):
    """Runs the script again inside a private session and answers its exit
    code; None when this process already is that run."""
    if os.environ.get("HOURLARK_E2E_INNER") == "1":
        return None
    import harness  # noqa: E402  (found through the path above)

    return harness.run_in_private_session(script, argv, timeout=3600)


def options(script, runs=None):
    """The benchmark's options (--build, and --runs when the script repeats
    its measure) and, for the first process, the exit code of the run inside
    its own session; None as the second value when this is that run."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    if runs is not None:
        parser.add_argument("--runs", type=int, default=runs)
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    return args, outside_session(script, sys.argv[1:])


@contextlib.contextmanager
def one_year_app(build, name, before=None):
    """Yields (app, now_ms): the driven program on a private copy of the
    one-year database and the database's own "now"; ends both afterwards.
    `before(home)`, when given, runs just before the program starts (a
    window manager, a status area). Screenshots go to <build>/bench-artifacts."""
    os.environ["HOURLARK_PATH"] = os.path.join(build, "src", "hourlark")
    os.environ["HOURLARK_E2E_ARTIFACTS"] = os.path.join(build, "bench-artifacts")
    os.makedirs(os.environ["HOURLARK_E2E_ARTIFACTS"], exist_ok=True)
    import harness  # noqa: E402  (reads the paths above when imported)

    lines = subprocess.run([os.path.join(build, "bench", "make_one_year_db")], capture_output=True, text=True,
                           check=True).stdout.split("\n")
    source_db, now_ms = lines[0], int(lines[1].split()[1])
    home = harness.Home()
    try:
        os.makedirs(home.data_dir, exist_ok=True)
        shutil.copy(source_db, home.database)
        if before:
            before(home)
        app = harness.DrivenApp(home, [], name)
        try:
            yield app, now_ms
        finally:
            app.quit()
    finally:
        home.remove()
