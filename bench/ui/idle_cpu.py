#!/usr/bin/python3
"""CPU of the desktop program at rest, summed over hourlark, its WebKit
processes, the X server and the window manager, as a share of one core:

  * shown: the main window shown and focused, nothing changing;
  * hidden: the main window closed by the window manager (hidden, or
    minimized when no status area exists);
  * background: started with --background, no window;
  * headless: no display at all.

Targets: shown < 3 %, hidden and background < 0.5 %, headless < 0.2 %.
Runs itself under dbus-run-session and xvfb-run with openbox, on a fresh
private home, with the real program (no driver attached).

    bench/ui/idle_cpu.py --build build [--seconds 20]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "web"))

TARGETS = {"shown": 3.0, "hidden": 0.5, "background": 0.5, "headless": 0.2}
TICK = os.sysconf("SC_CLK_TCK")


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


def cpu_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime
    except OSError:
        return 0


def own_x_server():
    """This session's Xvfb (others may run on the machine): the one serving our display."""
    display = os.environ.get("DISPLAY", "")
    for pid in subprocess.run(["pgrep", "-x", "Xvfb"], capture_output=True, text=True).stdout.split():
        try:
            with open(f"/proc/{pid}/cmdline") as f:
                if display in f.read().split("\0"):
                    return [int(pid)]
        except OSError:
            pass
    return []


def share_of_core(pids_of, seconds):
    """CPU of the processes over `seconds`, in percent of one core; the set of
    processes is read at the start and at the end (a web process may come)."""
    first = {p: cpu_ticks(p) for p in pids_of()}
    t0 = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - t0
    last = {p: cpu_ticks(p) for p in pids_of()}
    by_name = {}
    for p in last:
        by_name[process_name(p)] = by_name.get(process_name(p), 0) + last[p] - first.get(p, 0)
    per_process = {n: round(100.0 * t / TICK / elapsed, 2) for n, t in by_name.items() if t > 0}
    return 100.0 * sum(by_name.values()) / TICK / elapsed, per_process


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return str(pid)


def wait_for(predicate, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.1)
    return False


def visible_window():
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Hourlark$"], capture_output=True,
                       text=True)
    ids = r.stdout.split()
    return ids[0] if ids else None


def run_case(case, program, seconds, settle, wm_pid):
    import harness

    home = harness.Home()
    env = dict(home.env)
    args = [program]
    if case == "background":
        args.append("--background")
    if case == "headless":
        env.pop("DISPLAY", None)
    log = open(os.path.join(os.environ["HOURLARK_E2E_ARTIFACTS"], f"idle-cpu-{case}.log"), "w")
    app = subprocess.Popen(args, env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        # Start-up work (the store, the first page) is not rest: the settle
        # time follows it.
        time.sleep(settle)
        if app.poll() is not None:
            raise RuntimeError(f"{case}: the program ended with {app.returncode}")
        if case in ("shown", "hidden"):
            if not wait_for(visible_window):
                raise RuntimeError(f"{case}: no main window")
            window = visible_window()
            subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
            if case == "hidden":
                time.sleep(settle)
                subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
                subprocess.run(["xdotool", "key", "alt+F4"], check=False)
                if not wait_for(lambda: visible_window() is None, timeout=10):
                    raise RuntimeError("hidden: the window stayed on screen")
        time.sleep(settle)
        others = [] if case == "headless" else own_x_server() + [wm_pid]
        pids = lambda: descendants(app.pid) + others
        return share_of_core(pids, seconds)
    finally:
        app.terminate()
        try:
            app.wait(15)
        except subprocess.TimeoutExpired:
            app.kill()
        log.close()
        home.remove()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--program", help="hourlark to measure (default: the build's)")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--settle", type=float, default=15)
    parser.add_argument("--cases", default="shown,hidden,background,headless")
    args = parser.parse_args()
    if os.environ.get("HOURLARK_E2E_INNER") != "1":
        import harness  # noqa: E402  (this process only starts the session)

        return harness.run_in_private_session(__file__, sys.argv[1:], timeout=3600)

    build = os.path.abspath(args.build)
    program = os.path.abspath(args.program or os.path.join(build, "src", "hourlark"))
    os.environ["HOURLARK_PATH"] = program
    os.environ["HOURLARK_E2E_ARTIFACTS"] = os.path.join(build, "bench-artifacts")
    os.makedirs(os.environ["HOURLARK_E2E_ARTIFACTS"], exist_ok=True)
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        report = {}
        for case in args.cases.split(","):
            share, per_process = run_case(case, program, args.seconds, args.settle, wm.pid)
            report[case] = {"cpu_percent_of_one_core": round(share, 2), "target": TARGETS[case],
                            "by_process": per_process}
            print(f"{case:10s} {share:6.2f} % of one core (target < {TARGETS[case]} %) {per_process}", flush=True)
        print(json.dumps(report, indent=2))
    finally:
        wm.terminate()
        wm.wait(10)
    return 0


if __name__ == "__main__":
    sys.exit(main())
