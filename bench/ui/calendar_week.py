#!/usr/bin/python3
"""Calendar week, open to painted, inside the real hourlark on a copy of the
one-year database: from the press on "Week" in the month grid of the recorded
year's last full month to the frame after the week's entry blocks are in the
page (the regrouping of the week's activity, the entry list and the drawing
included). Runs by hand, not by the tests; prints each run, the median and the
range against the target.

The walk back to the recorded year goes one month at a time, each step waiting
for its grid, and stays off the day view: a day long past asks for every
segment from its start to now, which would measure that instead.

    bench/ui/calendar_week.py --build build [--runs 7]

Needs the targets hourlark and make_one_year_db. Runs itself under
dbus-run-session and xvfb-run like the web end-to-end tests.
"""

import datetime
import json
import statistics
import sys

import one_year_app
TARGET_MS = 150

OPEN_WEEK = """
const done = arguments[0];
const week = [...document.querySelectorAll('[role=radio]')].find((b) => b.textContent === 'Week');
const t0 = performance.now();
week.click();
const look = () => {
  if (document.querySelector('[data-testid=week-view] button[data-entry-id]'))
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

    with one_year_app.one_year_app(build, "calendar-week") as (app, now_ms):
        import harness  # noqa: E402  (imported once one_year_app has set its paths)

        print("started", file=sys.stderr, flush=True)
        driver = app.driver
        # A slow opening is a figure to report, not a reason to stop.
        driver.set_script_timeout(120)
        click = lambda sel: harness.wait_until(lambda: (driver.find_elements(By.CSS_SELECTOR, sel) or [None])[0],
                                               what=sel).click()
        # The recorded year's last full month, reached through the month grid.
        last = datetime.date.fromtimestamp(now_ms / 1000)
        month = (last.replace(day=1) - datetime.timedelta(days=1)).replace(day=1)
        scale = lambda name: harness.wait_until(
            lambda: (driver.find_elements(By.XPATH, f'//*[@role="radio"][normalize-space(.)="{name}"]') or [None])[0],
            what=name).click()
        scale("Month")
        today = datetime.date.today()
        for _ in range((today.year - month.year) * 12 + today.month - month.month):
            title = driver.find_element(By.CSS_SELECTOR, "h1").text
            click("button[aria-label='Previous month']")
            harness.wait_until(lambda: driver.find_element(By.CSS_SELECTOR, "h1").text != title, what="the month before")
        print("month of", month, file=sys.stderr, flush=True)
        tracked = "[data-testid=month-view] button[aria-label]:not([aria-label$='nothing tracked'])"
        times = []
        for _ in range(args.runs):
            harness.wait_until(lambda: driver.find_elements(By.CSS_SELECTOR, tracked), what="the month's cells", timeout=120)
            times.append(driver.execute_async_script(OPEN_WEEK))
            print("week", round(times[-1], 1), file=sys.stderr, flush=True)
            scale("Month")
        app.screenshot("month")
    print(json.dumps({"calendar_week_open_to_painted_ms": {"runs": [round(t, 1) for t in times],
                                                            "median": round(statistics.median(times), 1),
                                                            "min": round(min(times), 1),
                                                            "max": round(max(times), 1),
                                                            "target": TARGET_MS}}, indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
