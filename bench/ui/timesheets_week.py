#!/usr/bin/python3
"""Timesheets grid, range change to painted, inside the real hourlark on a copy
of the one-year database: from the press on "Previous week" or "Next week"
between two full weeks of the recorded year to the frame after the grid shows
the new week's day columns (the entry list of the week, about a thousand
entries with their suggestion state, the tally by project and day and the
drawing included). The screen offers a day and a week; the week is its
largest range. Runs by hand, not by the tests; prints each run and the median
against the target.

    bench/ui/timesheets_week.py --build build [--runs 7]

Needs the targets hourlark and make_one_year_db. Runs itself under
dbus-run-session and xvfb-run like the web end-to-end tests.
"""

import datetime
import json
import statistics
import sys

import one_year_app
TARGET_MS = 200

HEAD = "return document.querySelector('[role=table][aria-label=Timesheet] [role=row]')?.textContent ?? ''"

# The old grid stays on screen while the next week loads, drawn with its own
# days, so the new week has painted once the head row names other days.
STEP = """
const [label, done] = arguments;
const head = () => document.querySelector('[role=table][aria-label=Timesheet] [role=row]')?.textContent ?? '';
const before = head();
const button = document.querySelector(`button[aria-label='${label}']`);
const t0 = performance.now();
button.click();
const look = () => {
  if (head() !== before && document.querySelector('[role=table][aria-label=Timesheet] [role=rowheader] button'))
    requestAnimationFrame(() => done(performance.now() - t0));
  else requestAnimationFrame(look);
};
look();
"""


def main():
    args, outside = one_year_app.options(__file__, runs=7)
    if outside is not None:
        return outside
    build = args.build
    from selenium.webdriver.common.by import By

    with one_year_app.one_year_app(build, "timesheets-week") as (app, now_ms):
        import harness  # noqa: E402  (imported once one_year_app has set its paths)

        driver = app.driver
        harness.wait_until(lambda: (driver.find_elements(By.XPATH, '//button[normalize-space(.)="Timesheets"]')
                                    or [None])[0], what="the sidebar").click()
        harness.wait_until(lambda: driver.execute_script(HEAD), what="the grid")
        # The recorded year's second-to-last full week, one week at a time so
        # that the loads never pile up on the program's main thread.
        last = datetime.date.fromtimestamp(now_ms / 1000) - datetime.timedelta(days=7)
        monday = last - datetime.timedelta(days=last.weekday())
        weeks = (datetime.date.today() - datetime.timedelta(days=datetime.date.today().weekday()) - monday).days // 7
        for _ in range(weeks):
            head = driver.execute_script(HEAD)
            driver.find_element(By.CSS_SELECTOR, "button[aria-label='Previous week']").click()
            harness.wait_until(lambda: driver.execute_script(HEAD) != head, what="the week before")
        print("week of", monday, file=sys.stderr, flush=True)
        harness.wait_until(lambda: driver.find_elements(By.CSS_SELECTOR, "[role=table] [role=rowheader] button"),
                           what="the week's rows")
        back, forward = [], []
        for _ in range(args.runs):
            back.append(driver.execute_async_script(STEP, "Previous week"))
            forward.append(driver.execute_async_script(STEP, "Next week"))
            print("week", round(back[-1], 1), round(forward[-1], 1), file=sys.stderr, flush=True)
        app.screenshot("grid")
    times = back + forward
    print(json.dumps({"timesheets_week_range_change_to_painted_ms": {
        "previous_week_runs": [round(t, 1) for t in back],
        "next_week_runs": [round(t, 1) for t in forward],
        "median": round(statistics.median(times), 1),
        "min": round(min(times), 1),
        "max": round(max(times), 1),
        "target": TARGET_MS}}, indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
