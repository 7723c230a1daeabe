#!/usr/bin/python3
"""Time to interactive of the projects screen with 500 projects and a year of
time entries, inside the real hourlark (WebKitWebDriver under xvfb-run +
dbus-run-session, through the web end-to-end harness): from the click on
"Projects" in the sidebar until the table holds every active project with its
statistics and shows those in view (a long table draws only the rows in view). One program start, the database filled through its own file, then
several visits; prints each and the median against the target.

    bench/ui/projects_screen.py --hourlark build/src/hourlark [--runs 7]
"""

import argparse
import os
import random
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HARNESS = os.path.join(HERE, "..", "..", "tests", "e2e", "web")
TARGET_MS = 300  # click to a filled table
PROJECTS = 500
DAY_MS = 86_400_000
PALETTE = ["#75a4e5", "#56c2b1", "#52b788", "#df84b5", "#e4817d", "#9aa6b4", "#bfa181", "#707bf0", "#66b1df", "#9b87df"]

# Clicks the sidebar item and answers the milliseconds until the table counts
# `rows` project rows, has drawn its first ones and no loading skeleton is left.
VISIT = """
const [rows, done] = arguments;
const t0 = performance.now();
document.querySelector('[aria-label="Projects"]').click();
const look = () => {
  const table = document.querySelector('main table[aria-rowcount]');
  const filled = table && Number(table.getAttribute('aria-rowcount')) === rows + 1 &&
    table.querySelector('[data-testid="project-row"]');
  if (filled && !document.querySelector('main [aria-busy="true"]')) done(performance.now() - t0);
  else requestAnimationFrame(look);
};
look();
"""


def fill(db, now_ms):
    """500 projects, 30 clients, and a year of working days of entries spread over them."""
    rng = random.Random(7)
    db.executemany("INSERT INTO clients (id, name, default_rate, currency, created_at, updated_at)"
                   " VALUES (?, ?, ?, 'USD', ?, ?)",
                   [(f"c{i}", f"Client {i:02}", 80 + i, now_ms, now_ms) for i in range(30)])
    projects = []
    for i in range(PROJECTS):
        kind = ("none", "hours", "amount")[i % 3]
        projects.append((f"p{i}", f"c{i % 30}" if i % 4 else None, f"Project {i:03}", PALETTE[i % 10], kind,
                         None if kind == "none" else 40 + i, "monthly" if i % 5 == 0 else "total",
                         now_ms + DAY_MS * (i % 90) if i % 2 else None, now_ms, now_ms))
    db.executemany("INSERT INTO projects (id, client_id, name, color, budget_kind, budget_value, budget_period,"
                   " due_date, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", projects)
    entries = []
    start = now_ms - 365 * DAY_MS
    for day in range(365):
        if day % 7 in (5, 6):
            continue
        t = start + day * DAY_MS + 9 * 3_600_000
        for n in range(192):  # about 50,000 entries over 260 working days
            length = rng.randint(1, 4) * 60_000
            entries.append((f"e{day}-{n}", t, t + length, f"Work {n}", f"p{rng.randrange(PROJECTS)}",
                            "approved" if rng.random() < 0.7 else "pending", int(rng.random() < 0.5), t, t))
            t += length
    db.executemany("INSERT INTO time_entries (id, started_at, ended_at, description, project_id, status, billable,"
                   " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", entries)
    return len(entries)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--hourlark", required=True)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    sys.path.insert(0, HARNESS)
    import harness  # noqa: E402  (found through the path above)

    if os.environ.get("HOURLARK_E2E_INNER") != "1":
        return harness.run_in_private_session(__file__, sys.argv[1:], timeout=900)
    harness.HOURLARK = os.path.abspath(args.hourlark)
    harness.ARTIFACTS = os.path.join("build", "bench-ui")
    os.makedirs(harness.ARTIFACTS, exist_ok=True)
    home = harness.Home()
    app = harness.DrivenApp(home, [], "projects-screen")
    try:
        with home.db() as db:
            count = fill(db, int(time.time() * 1000))
        times = []
        for _ in range(args.runs):
            app.driver.execute_script('document.querySelector(\'[aria-label="Stopwatches"]\').click()')
            time.sleep(0.3)
            times.append(app.driver.execute_async_script(VISIT, PROJECTS))
    finally:
        app.quit()
        home.remove()
    for i, t in enumerate(times):
        print(f"visit {i + 1}: {t:7.1f} ms")
    median = statistics.median(times)
    print(f"projects screen, {PROJECTS} projects, {count} entries: median {median:.1f} ms to a filled table"
          f" (target {TARGET_MS} ms)")
    return 0 if median <= TARGET_MS else 1


if __name__ == "__main__":
    sys.exit(main())
