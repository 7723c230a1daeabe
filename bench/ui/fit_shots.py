#!/usr/bin/python3
"""Pictures of the busiest screens on the one-year database at the window's
first size (1160x780) and the narrow one (900x650), light and dark, with the
texts each screen cuts and whether the page scrolls sideways, printed as one
line per picture. Not a timing: a look to open and compare.

    bench/ui/fit_shots.py --build build   (pictures in build/bench-artifacts;
    FIT_SCREENS=entries,project takes only those screens)
"""

import datetime
import json
import os
import sys
import urllib.parse

import one_year_app

SIZES = {"default": (1160, 780), "narrow": (900, 650)}

# Leaf texts whose box is narrower than the text (an ellipsis or a clip), and
# whether the screen's own scroller is wider than the window's main area.
PROBE = """
const main = document.querySelector('main');
const cut = [];
for (const el of main.querySelectorAll('*')) {
  if (el.childElementCount || !el.textContent.trim()) continue;
  const style = getComputedStyle(el);
  if (style.overflowX === 'visible' && style.textOverflow !== 'ellipsis') continue;
  if (el.scrollWidth > el.clientWidth + 1) cut.push(el.textContent.trim().slice(0, 40));
}
const pill = document.querySelector('[role=status][aria-label] span.text-xs');
if (pill && pill.scrollWidth > pill.clientWidth + 1) cut.push('pill: ' + pill.textContent);
const page = main.firstElementChild;
return {cut: [...new Set(cut)].slice(0, 12), sideways: page ? page.scrollWidth > page.clientWidth + 1 : false};
"""


def main():
    args, outside = one_year_app.options(__file__)
    if outside is not None:
        return outside
    from selenium.webdriver.common.by import By

    with one_year_app.one_year_app(args.build, "fit") as (app, now_ms):
        import harness  # noqa: E402  (imported once one_year_app has set its paths)

        driver = app.driver

        def settle(css):
            harness.wait_until(lambda: driver.find_elements(By.CSS_SELECTOR, css), what=css)
            harness.wait_until(lambda: not driver.find_elements(By.CSS_SELECTOR, "main [aria-busy=true]"),
                               what="no loading skeleton")

        def apply(**changes):
            settings = app.invoke("get_settings")
            settings.update(changes)
            app.invoke("update_settings", {"settings": settings})
            harness.wait_until(lambda: driver.execute_script("return document.documentElement.dataset.theme")
                               == settings["theme"], what="the theme")

        # The recorded data's last full week, opened through the page's address.
        day = (datetime.date.fromtimestamp(now_ms / 1000) - datetime.timedelta(days=7)).isoformat()

        def go(route):
            driver.execute_script("location.hash = arguments[0]; location.reload();",
                                  urllib.parse.quote(json.dumps(route)))
            app.wait_for_page()

        def entries():
            go({"name": "entries", "range": "week", "date": day, "view": "log"})
            settle("[data-testid=entry-log] [role=row]")

        def timesheets():
            go({"name": "timesheets", "scale": "week", "date": day})
            settle("[role=table][aria-label=Timesheet] [role=rowheader] button")

        def project():
            go({"name": "projects"})
            settle("[data-testid=project-row]")
            driver.find_elements(By.CSS_SELECTOR, "[data-testid=project-row] td")[0].click()
            harness.wait_until(lambda: driver.find_elements(By.XPATH, "//h2[starts-with(., 'Time per week')]"),
                               what="the week chart")
            settle("main section")

        def timesheet():
            go({"name": "timesheet", "scale": "week", "date": day})
            settle("[role=table] [data-part=columns]")

        screens = {"entries": entries, "timesheets": timesheets, "project": project, "timesheet": timesheet}
        only = os.environ.get("FIT_SCREENS", ",".join(screens)).split(",")
        for size, (w, h) in SIZES.items():
            driver.set_window_size(w, h)
            for mode in ("normal", "veryRelaxed"):
                for name in only:
                    if mode != "normal" and name != "timesheet":
                        continue
                    for theme in ("light", "dark"):
                        apply(theme=theme, sizeMode=mode)
                        screens[name]()
                        shot = f"{name}-{size}-{mode}-{theme}"
                        path = app.screenshot(shot)
                        seen = driver.execute_script(PROBE)
                        print(f"{shot}: sideways={seen['sideways']} cut={seen['cut']} {path}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
