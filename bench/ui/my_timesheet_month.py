#!/usr/bin/python3
"""My Timesheet on a month of the one-year database, inside the real hourlark:

  * "All" tab: from the press on the tab (the month already loaded) to the
    frame after its rows are drawn; target 500 ms;
  * a check box: from the press on a row's box to the frame after the box and
    the bulk bar show it; target 50 ms.

Takes screenshots of the month in the dark and the light theme. Runs by hand,
not by the tests:

    bench/ui/my_timesheet_month.py --build build [--runs 5]
"""

import datetime
import json
import statistics
import sys

import one_year_app

TARGET_ALL_MS = 500
TARGET_BOX_MS = 50

TAB = """
const [label, done] = arguments;
const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent.startsWith(label));
const t0 = performance.now();
tab.click();
const look = () => {
  if (tab.getAttribute('aria-selected') === 'true' && document.querySelector('[role=table] [data-part=entry]'))
    requestAnimationFrame(() => done(performance.now() - t0));
  else requestAnimationFrame(look);
};
look();
"""

BOX = """
const done = arguments[0];
// Looked up again at every frame: a reload of the list may draw the row anew.
const first = () => document.querySelector('[role=table] [data-part=entry] input[type=checkbox]');
const was = first().checked;
const t0 = performance.now();
first().click();
// The script's own share (the handler and the render it runs), apart from style, layout and paint.
window.__boxScriptMs = performance.now() - t0;
// A tick that never shows (its change undone by a second one) answers null after 10 s.
const look = () => {
  if (first().checked !== was) requestAnimationFrame(() => done(performance.now() - t0));
  else if (performance.now() - t0 > 10000) done(null);
  else requestAnimationFrame(look);
};
look();
"""

ROWS = "return [document.querySelectorAll('[role=table] [data-part=entry]').length, " \
       "[...document.querySelectorAll('[role=tab]')].map((t) => t.textContent)]"


def main():
    args, outside = one_year_app.options(__file__, runs=5)
    if outside is not None:
        return outside
    from selenium.webdriver.common.by import By

    with one_year_app.one_year_app(args.build, "my-timesheet-month") as (app, now_ms):
        import harness  # noqa: E402  (imported once one_year_app has set its paths)

        driver = app.driver
        harness.wait_until(lambda: (driver.find_elements(By.XPATH, '//button[normalize-space(.)="My Timesheet"]')
                                    or [None])[0], what="the sidebar").click()
        harness.wait_until(lambda: driver.find_elements(By.XPATH, '//button[normalize-space(.)="Month"]'),
                           what="the period choice")[0].click()
        # The recorded year's last full month.
        last = datetime.date.fromtimestamp(now_ms / 1000).replace(day=1) - datetime.timedelta(days=1)
        today = datetime.date.today()
        months = (today.year - last.year) * 12 + today.month - last.month
        for _ in range(months):
            driver.find_element(By.CSS_SELECTOR, "button[aria-label='Previous month']").click()
        harness.wait_until(lambda: driver.execute_script(ROWS)[0] > 0, timeout=120, what="the month's rows")
        print("month of", last.strftime("%Y-%m"), driver.execute_script(ROWS), file=sys.stderr, flush=True)
        all_tab, boxes, lost = [], [], 0
        for _ in range(args.runs):
            driver.execute_async_script(TAB, "To review")
            all_tab.append(driver.execute_async_script(TAB, "All"))
            scripts = []
            for _ in range(2):
                box = driver.execute_async_script(BOX)
                if box is None:
                    lost += 1
                    continue
                boxes.append(box)
                scripts.append(driver.execute_script("return window.__boxScriptMs"))
            print("all", round(all_tab[-1], 1), "boxes", [round(b, 1) for b in boxes[-2:]],
                  "of which script", [round(b, 1) for b in scripts], file=sys.stderr, flush=True)
        drawn = driver.execute_script(ROWS)[0]
        for theme in ("dark", "light"):
            driver.execute_script("document.documentElement.dataset.theme = arguments[0]", theme)
            app.screenshot(f"month-all-{theme}")
        driver.execute_script("document.querySelector('main .overflow-y-auto').scrollTop = 60000")
        app.screenshot("month-all-scrolled")
    print(json.dumps({
        "my_timesheet_month_all_tab_ms": {"runs": [round(t, 1) for t in all_tab],
                                          "median": round(statistics.median(all_tab), 1), "target": TARGET_ALL_MS},
        "my_timesheet_check_box_ms": {"runs": [round(t, 1) for t in boxes],
                                      "median": round(statistics.median(boxes), 1), "target": TARGET_BOX_MS},
        "rows_drawn": drawn, "ticks_never_shown": lost}, indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
