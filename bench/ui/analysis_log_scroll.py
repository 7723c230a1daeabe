#!/usr/bin/python3
"""Time Entries log of 5,000 rows, scrolled inside the real hourlark on a copy
of the one-year database: the year 2025 of the recorded data (over 20,000
entries, so the program answers its cap of 5,000) in the Log tab, scrolled
40 px per frame for 4 s. Prints the frame rate, the slowest frames and the
long tasks the page saw (where the web view reports them) against the
targets: 60 fps and no long task over 50 ms. Also prints the time from the
press on "Log" to the 5,000 rows and their note in the page. Runs by hand,
not by the tests.

    bench/ui/analysis_log_scroll.py --build build

Needs the targets hourlark and make_one_year_db. Runs itself under
dbus-run-session and xvfb-run like the web end-to-end tests.
"""

import datetime
import json
import statistics
import sys

import one_year_app
TARGET_FPS = 60
TARGET_LONG_TASK_MS = 50
NOTE = "Showing the latest 5,000 entries."

OPEN_LOG = """
const [note, done] = arguments;
const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'Log');
const t0 = performance.now();
tab.click();
const look = () => {
  if (document.body.textContent.includes(note)) requestAnimationFrame(() => done(performance.now() - t0));
  else requestAnimationFrame(look);
};
look();
"""

IDLE = """
const done = arguments[0];
const frames = [];
let last = 0;
const step = (now) => {
  if (last) frames.push(now - last);
  last = now;
  if (frames.length < 30) requestAnimationFrame(step);
  else done(frames);
};
requestAnimationFrame(step);
"""

SCROLL = """
const done = arguments[0];
const list = document.querySelector('[data-testid=entry-log]');
list.scrollTop = 0;
const frames = [];
const long = [];
let observer = null;
try {
  observer = new PerformanceObserver((l) => l.getEntries().forEach((e) => long.push(e.duration)));
  observer.observe({ entryTypes: ['longtask'] });
} catch (e) {
  observer = null;
}
let t0 = 0;
let last = 0;
const step = (now) => {
  frames.push(now - last);
  last = now;
  list.scrollTop += 40;
  if (now - t0 < 4000) requestAnimationFrame(step);
  else {
    if (observer) observer.disconnect();
    done({ frames, long, longTasksReported: !!observer, seconds: (now - t0) / 1000 });
  }
};
requestAnimationFrame((now) => {
  t0 = last = now;
  requestAnimationFrame(step);
});
"""


def main():
    args, outside = one_year_app.options(__file__)
    if outside is not None:
        return outside
    build = args.build
    from selenium.webdriver.common.by import By

    with one_year_app.one_year_app(build, "analysis-log") as (app, now_ms):
        import harness  # noqa: E402  (imported once one_year_app has set its paths)

        year = datetime.date.fromtimestamp(now_ms / 1000).year
        driver = app.driver

        def click(css=None, xpath=None):
            by, what = (By.XPATH, xpath) if xpath else (By.CSS_SELECTOR, css)
            harness.wait_until(lambda: (driver.find_elements(by, what) or [None])[0], what=what).click()

        click(xpath='//button[normalize-space(.)="Time Entries"]')
        click("[role=combobox][aria-label='Date range']")
        click(xpath='//*[@role="option"][normalize-space(.)="Year"]')
        for _ in range(datetime.date.today().year - year):
            click("button[aria-label='Previous year']")
        harness.wait_until(lambda: str(year) in driver.execute_script("return document.body.textContent"),
                           what=f"the year {year}")
        open_ms = driver.execute_async_script(OPEN_LOG, NOTE)
        rows = driver.execute_script("return document.querySelector('[data-testid=entry-log] [role=rowgroup]').offsetHeight / 34")
        idle = driver.execute_async_script(IDLE)
        result = driver.execute_async_script(SCROLL)

    frames = result["frames"]
    fps = len(frames) / result["seconds"]
    print(json.dumps({
        "analysis_log_rows": rows,
        "analysis_log_open_ms": round(open_ms, 1),
        "analysis_log_scroll": {
            "fps": round(fps, 1),
            "target_fps": TARGET_FPS,
            "frame_ms_median": round(statistics.median(frames), 1),
            "idle_frame_ms_median": round(statistics.median(idle), 1),
            "frame_ms_p95": round(sorted(frames)[int(len(frames) * 0.95)], 1),
            "frame_ms_max": round(max(frames), 1),
            "long_tasks_reported_by_the_web_view": result["longTasksReported"],
            "long_tasks_ms": [round(t, 1) for t in result["long"]],
            "target_long_task_ms": TARGET_LONG_TASK_MS,
        },
    }, indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
