#!/usr/bin/python3
"""Runs the web interface's end-to-end tests against the real hourlark.

Outside a test session it starts one: `dbus-run-session` (a private session
bus) around `xvfb-run -a` (a private display) around itself, with a bounded
time. Inside, it runs every test_*.py of this folder with unittest.

    run_tests.py --hourlark build/src/hourlark --kelo build/cli/kelo \
        --artifacts build/e2e-artifacts [--files test_a.py,test_b.py] [-k pattern]

Each run has its own display and bus, so the test command runs the files in
groups side by side.
"""

import argparse
import collections
import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


class TimedResult(unittest.TextTestResult):
    """Says how long each test took and, at the end, each file: the figures
    the test command's groups of files are balanced by."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.started = {}
        self.per_file = collections.defaultdict(float)

    def startTest(self, test):
        self.started[test.id()] = time.monotonic()
        super().startTest(test)

    def stopTest(self, test):
        seconds = time.monotonic() - self.started.pop(test.id(), time.monotonic())
        self.per_file[test.id().split(".")[0] + ".py"] += seconds
        self.stream.writeln(f"    {seconds:.1f} s {test.id()}")
        super().stopTest(test)

    def printErrors(self):
        super().printErrors()
        for name, seconds in sorted(self.per_file.items(), key=lambda item: -item[1]):
            self.stream.writeln(f"{seconds:7.1f} s {name}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--hourlark", required=True)
    parser.add_argument("--kelo", default="")
    parser.add_argument("--artifacts", default="e2e-artifacts")
    parser.add_argument("--timeout", type=int, default=600)
    parser.add_argument("--files", default="", help="comma-separated test files (default: all)")
    parser.add_argument("-k", dest="pattern", action="append", default=[])
    args = parser.parse_args()

    if os.environ.get("HOURLARK_E2E_INNER") != "1":
        import harness  # here only: the harness reads the program's paths when imported

        command, env = harness.private_session(__file__, sys.argv[1:])
        try:
            return subprocess.run(command, env=env, timeout=args.timeout).returncode
        except subprocess.TimeoutExpired:
            print(f"web e2e tests: no result after {args.timeout} s", file=sys.stderr)
            return 1

    os.environ["HOURLARK_PATH"] = os.path.abspath(args.hourlark)
    os.environ["KELO_PATH"] = os.path.abspath(args.kelo) if args.kelo else ""
    os.environ["HOURLARK_E2E_ARTIFACTS"] = os.path.abspath(args.artifacts)
    os.makedirs(args.artifacts, exist_ok=True)
    sys.path.insert(0, HERE)
    loader = unittest.TestLoader()
    if args.pattern:
        loader.testNamePatterns = [f"*{p}*" for p in args.pattern]
    if args.files:
        names = [f.strip().removesuffix(".py") for f in args.files.split(",") if f.strip()]
        suite = unittest.TestSuite(loader.loadTestsFromName(name) for name in names)
    else:
        suite = loader.discover(HERE, pattern="test_*.py", top_level_dir=HERE)
    result = unittest.TextTestRunner(verbosity=2, resultclass=TimedResult).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
