#!/usr/bin/python3
"""Calendar steps, press to painted, inside the real hourlark on a copy of the
one-year database, in the recorded year's last full month:

- week step: "Previous week" / "Next week" to the frame after the other
  week's entry blocks are in the page;
- day: a day head of the week ("Open this day", a past full day) to the
  frame after that day's entry blocks are in the page;
- month: "Month" to the frame after the month's cells show their totals.

Before each press the view shown has finished loading (its regrouping
answered), so one measure never waits for the last one's work. Runs by
hand, not by the tests; prints each run, the median and the range against
the targets.

    bench/ui/calendar_steps.py --build build [--runs 7]

Needs the targets hourlark and make_one_year_db. Runs itself under
dbus-run-session and xvfb-run like the web end-to-end tests.
"""

import datetime
import json
import statistics
import sys

import one_year_app

TARGETS_MS = {"week_step": 300, "day": 300, "month": 500}

# arguments: the element to press, the view that must be painted ("week",
# "day", "month") and, for a week, the entry ids shown before the press.
PRESS_TO_PAINTED = """
const [target, view, old] = [arguments[0], arguments[1], new Set(arguments[2])];
const done = arguments[arguments.length - 1];
const painted = () => {
  if (view === 'month') {
    const cells = [...document.querySelectorAll('[data-testid=month-view] button[aria-label]')]
      .map((c) => c.getAttribute('aria-label'));
    return cells.length > 0 && cells.every((c) => !c.endsWith(': loading')) && cells.some((c) => !/nothing tracked/.test(c));
  }
  const ids = [...document.querySelectorAll(`[data-testid=${view}-view] button[data-entry-id]`)].map((b) => b.dataset.entryId);
  return ids.length > 0 && ids.every((id) => !old.has(id));
};
const t0 = performance.now();
target.click();
const look = () => {
  if (painted()) requestAnimationFrame(() => done(performance.now() - t0));
  else requestAnimationFrame(look);
};
look();
"""

ENTRY_IDS = "return [...document.querySelectorAll('[data-testid=week-view] button[data-entry-id]')].map((b) => b.dataset.entryId)"


def summary(times, target):
    return {"runs": [round(t, 1) for t in times], "median": round(statistics.median(times), 1),
            "min": round(min(times), 1), "max": round(max(times), 1), "target": target}


def main():
    args, outside = one_year_app.options(__file__, runs=7)
    if outside is not None:
        return outside
    from selenium.webdriver.common.by import By

    with one_year_app.one_year_app(args.build, "calendar-steps") as (app, now_ms):
        import harness  # noqa: E402  (imported once one_year_app has set its paths)

        driver = app.driver
        driver.set_script_timeout(120)
        first = lambda sel, by=By.CSS_SELECTOR: (driver.find_elements(by, sel) or [None])[0]
        wait_for = lambda sel, what, by=By.CSS_SELECTOR: harness.wait_until(lambda: first(sel, by), what=what,
                                                                           timeout=120)
        radio = lambda name: wait_for(f'//*[@role="radio"][normalize-space(.)="{name}"]', name, By.XPATH)
        settled = lambda view: wait_for(f"[data-testid={view}-view][aria-busy=false]", f"the {view} loaded")

        # The recorded year's last full month, reached through the month grid.
        last = datetime.date.fromtimestamp(now_ms / 1000)
        month = (last.replace(day=1) - datetime.timedelta(days=1)).replace(day=1)
        radio("Month").click()
        today = datetime.date.today()
        for _ in range((today.year - month.year) * 12 + today.month - month.month):
            title = driver.find_element(By.CSS_SELECTOR, "h1").text
            wait_for("button[aria-label='Previous month']", "Previous month").click()
            harness.wait_until(lambda: driver.find_element(By.CSS_SELECTOR, "h1").text != title,
                               what="the month before")
        settled("month")
        radio("Week").click()
        settled("week")
        print("weeks of", month, file=sys.stderr, flush=True)

        measure = lambda target, view, old=(): driver.execute_async_script(PRESS_TO_PAINTED, target, view, list(old))
        times = {"week_step": [], "day": [], "month": []}
        for run in range(args.runs):
            settled("week")
            step = "Next week" if run % 2 == 0 else "Previous week"
            old = driver.execute_script(ENTRY_IDS)
            times["week_step"].append(measure(wait_for(f"button[aria-label='{step}']", step), "week", old))

            settled("week")
            heads = driver.find_elements(By.CSS_SELECTOR, "[data-testid=week-view] .sticky button")
            times["day"].append(measure(heads[2], "day"))  # the week's Wednesday
            settled("day")
            radio("Week").click()

            settled("week")
            times["month"].append(measure(radio("Month"), "month"))
            settled("month")
            radio("Week").click()
            print({k: round(v[-1], 1) for k, v in times.items()}, file=sys.stderr, flush=True)
        app.screenshot("calendar-steps")
    print(json.dumps({f"calendar_{k}_press_to_painted_ms": summary(v, TARGETS_MS[k]) for k, v in times.items()},
                     indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
