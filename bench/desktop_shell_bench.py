#!/usr/bin/python3
"""Benchmarks of the desktop shell on a copy of the one-year database, run by
hand (not by the tests):

  * launch to first paint of the main window: from the moment the hourlark
    process started (its start time in /proc, not the driver's start) to
    the main page's first contentful paint. The first start on a fresh copy
    is cold (the program adds its indexes and roll-ups to the database, the
    files are not in the page cache) and is reported apart; the warm starts
    that follow on the same data are the figure (target < 700 ms);
  * the same cold start on a copy with a retention sweep due (retentionDays
    30), which runs beside the first paint;
  * memory: PSS summed over hourlark and its WebKit processes, with the main
    window shown (target < 350 MB) and with all three windows shown, the
    pulse panel and the reminder panel too (target < 450 MB), and how many
    web processes serve them (one, shared).

The longest main-thread stall while screens load the year is measured by
bench/screen_queries_bench.cpp.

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

TICK = os.sysconf("SC_CLK_TCK")

FIRST_PAINT = """
const done = arguments[0];
const look = () => {
  const p = performance.getEntriesByName('first-contentful-paint')[0];
  if (p) done(performance.timeOrigin + p.startTime); else setTimeout(look, 20);
};
look();
"""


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


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def started_at_ms(pid):
    """The process's start, in Unix milliseconds (to the clock tick)."""
    with open("/proc/stat") as f:
        boot = next(int(line.split()[1]) for line in f if line.startswith("btime"))
    with open(f"/proc/{pid}/stat") as f:
        start_ticks = int(f.read().rsplit(")", 1)[1].split()[19])
    return (boot + start_ticks / TICK) * 1000


def pss_mb(pid):
    return round(sum(pss_kb(p) for p in descendants(pid)) / 1024, 1)


def web_processes(pid):
    return sum(1 for p in descendants(pid) if process_name(p).startswith("WebKitWebProces"))


def launch_to_paint(app):
    pid = app.program_pid()
    painted = app.driver.execute_async_script(FIRST_PAINT)
    return painted - started_at_ms(pid)


def settled(app):
    """The page has drawn what it loaded: fonts ready and two frames since."""
    app.driver.execute_async_script(
        "const done = arguments[0];"
        "document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => done())));")


def show_panels(app, registrations, harness):
    """Shows the pulse panel (through the status item's menu, as a desktop's
    status area does) and the reminder panel (a break)."""
    from test_panels import StatusItem

    harness.wait_until(lambda: registrations, what="the status item to register")
    _, sender, service = registrations[-1]
    item = StatusItem(sender, service)
    item.click("Show pulse")

    def pulse_shown():
        app.invoke("resize_pulse_panel", {"height": 420})
        return len(harness.mapped_windows("Hourlark")) >= 2
    harness.wait_until(pulse_shown, what="the pulse panel")
    app.invoke("start_break")

    def reminder_shown():
        app.invoke("resize_reminder_panel", {"width": 360, "height": 200})
        return harness.mapped_windows("Hourlark reminder")
    harness.wait_until(reminder_shown, what="the reminder panel")
    # Each panel's page has drawn.
    main = app.driver.current_window_handle
    for handle in app.driver.window_handles:
        app.driver.switch_to.window(handle)
        settled(app)
    app.driver.switch_to.window(main)


def start_watcher(harness, home):
    watcher = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "..", "tests", "e2e", "web",
                                                                 "fake_status_watcher.py")],
                               env=home.env, stdout=subprocess.PIPE, text=True)
    assert watcher.stdout.readline().strip() == "READY"
    registrations = []
    import threading

    threading.Thread(target=lambda: [registrations.append(line.split()) for line in watcher.stdout],
                     daemon=True).start()
    return watcher, registrations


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

    def fresh_home(settings):
        home = harness.Home()
        os.makedirs(home.data_dir, exist_ok=True)
        shutil.copy(source_db, home.database)
        home.write_settings(settings)
        return home

    report = {}
    # A copy with eleven months to purge: the sweep runs on its own worker.
    home = fresh_home({"retentionDays": 30})
    try:
        app = harness.DrivenApp(home, [], "bench-retention")
        try:
            report["cold_start_with_retention_sweep_ms"] = round(launch_to_paint(app))
        finally:
            app.quit()
    finally:
        home.remove()

    home = fresh_home({})
    paints, pss_main, pss_three, web = [], [], [], []
    try:
        for run in range(args.runs + 1):
            watcher, registrations = start_watcher(harness, home)
            app = harness.DrivenApp(home, [], f"bench-{run}")
            try:
                paint = launch_to_paint(app)
                if run == 0:
                    report["cold_start_to_first_paint_ms"] = round(paint)
                    continue
                paints.append(paint)
                settled(app)
                pid = app.program_pid()
                pss_main.append(pss_mb(pid))
                show_panels(app, registrations, harness)
                pss_three.append(pss_mb(pid))
                web.append(web_processes(pid))
                print(f"run {run}: launch to first paint {paint:.0f} ms, PSS main {pss_main[-1]} MB, "
                      f"three windows {pss_three[-1]} MB, web processes {web[-1]}", flush=True)
            finally:
                app.quit()
                watcher.terminate()
                watcher.wait(10)
    finally:
        home.remove()

    report.update({
        "launch_to_first_paint_ms": {"median": round(statistics.median(paints)), "max": round(max(paints)),
                                     "target": 700},
        "pss_main_window_mb": {"median": statistics.median(pss_main), "target": 350},
        "pss_three_windows_mb": {"median": statistics.median(pss_three), "target": 450},
        "web_processes": max(web),
        "load_average": os.getloadavg()[0],
    })
    print(json.dumps(report, indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
