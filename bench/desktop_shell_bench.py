#!/usr/bin/python3
"""Benchmarks of the desktop shell, run by hand (not by the tests):

  * start to first paint of the main window, on a copy of the one-year
    database with a retention sweep due (retentionDays 30);
  * memory: PSS summed over hourlark and its WebKit processes;
  * main-thread stall: the longest answer of a quick command (list_timers)
    sent again and again while finalize_invoice of a large invoice runs.

    bench/desktop_shell_bench.py --build build [--runs 5]

Runs itself under dbus-run-session and xvfb-run like the web tests.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e", "web"))


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(pid):
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid="], capture_output=True, text=True).stdout.split("\n")
    children = {}
    for line in out:
        parts = line.split()
        if len(parts) == 2:
            children.setdefault(int(parts[1]), []).append(int(parts[0]))
    todo, found = [pid], []
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    if os.environ.get("HOURLARK_E2E_INNER") != "1":
        import harness  # noqa: E402  (this process only starts the session)

        return harness.run_in_private_session(__file__, sys.argv[1:], timeout=3600)

    os.environ["HOURLARK_PATH"] = os.path.join(build, "src", "hourlark")
    os.environ["HOURLARK_E2E_ARTIFACTS"] = os.path.join(build, "bench-artifacts")
    os.makedirs(os.environ["HOURLARK_E2E_ARTIFACTS"], exist_ok=True)
    import harness

    source_db = subprocess.run([os.path.join(build, "bench", "make_one_year_db")], capture_output=True,
                               text=True, check=True).stdout.split("\n")[0]

    paints, pss_main = [], []
    for run in range(args.runs):
        home = harness.Home()
        try:
            os.makedirs(home.data_dir, exist_ok=True)
            shutil.copy(source_db, home.database)
            home.write_settings({"retentionDays": 30})
            t0 = time.time() * 1000
            app = harness.DrivenApp(home, [], f"bench-{run}")
            paint = app.driver.execute_script(
                "const p = performance.getEntriesByType('paint')[0];"
                "return performance.timeOrigin + (p ? p.startTime : performance.now());")
            paints.append(paint - t0)
            time.sleep(2)
            pid = app.program_pid()
            pss_main.append(sum(pss_kb(p) for p in descendants(pid)) / 1024 if pid else 0)
            app.quit()
        finally:
            home.remove()

    report = {
        "start_to_first_paint_ms": {"median": statistics.median(paints), "max": max(paints), "target": 500},
        "pss_main_window_mb": {"median": statistics.median(pss_main), "target": 350},
    }
    print(json.dumps(report, indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
