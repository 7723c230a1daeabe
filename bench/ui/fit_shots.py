#!/usr/bin/python3
"""Pictures of every screen on the one-year database under a real window
manager (openbox) at the window's first size (1160x780) and the narrow one
(900x650), light and dark, each on the recorded data's last full week, with
the texts each screen cuts and whether the page scrolls sideways, printed as
one line per picture. My Timesheet is taken in "Very relaxed" as well; the
pulse panel and the break reminder are their own windows and are taken once
per theme. My Timesheet is also taken with its review panel open. Not a timing: a look to open and compare.

    bench/ui/fit_shots.py --build build   (pictures in build/bench-artifacts;
    FIT_SCREENS=entries,project takes only those screens)
"""

import datetime
import json
import os
import subprocess
import sys
import threading
import urllib.parse

import one_year_app

SIZES = {"default": (1160, 780), "narrow": (900, 650)}

# Leaf texts whose box is narrower than the text (an ellipsis or a clip), and
# whether the screen's own scroller is wider than the window's main area.
PROBE = """
const main = document.querySelector('main') || document.body;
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

BUSY_TEXT = "return /Loading|Checking permissions/.test((document.querySelector('main') || document.body).innerText)"


def main():
    args, outside = one_year_app.options(__file__)
    if outside is not None:
        return outside
    from selenium.webdriver.common.by import By

    started = []
    registrations = []

    def before(home):
        # openbox manages the display like a desktop would; a stand-in status
        # area gives the status item its "Show pulse".
        started.append(subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        watcher = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(one_year_app.HERE, "..", "..", "tests", "e2e", "web",
                                              "fake_status_watcher.py")],
            env=home.env, stdout=subprocess.PIPE, text=True)
        started.append(watcher)
        assert watcher.stdout.readline().strip() == "READY"
        threading.Thread(target=lambda: [registrations.append(line.split()) for line in watcher.stdout],
                         daemon=True).start()

    try:
        with one_year_app.one_year_app(args.build, "fit", before) as (app, now_ms):
            return shoot(app, now_ms, registrations, By)
    finally:
        for p in started:
            p.terminate()
            p.wait(10)


def shoot(app, now_ms, registrations, By):
    import harness  # noqa: E402  (imported once one_year_app has set its paths)
    from selenium.common.exceptions import WebDriverException
    from test_panels import StatusItem

    driver = app.driver
    main_window = driver.current_window_handle

    def page_says(script, *script_args):
        # A page redrawing under the driver answers a stale node: ask again.
        try:
            return driver.execute_script(script, *script_args)
        except WebDriverException:
            return None

    def settle(css=None, heading=True):
        if css:
            harness.wait_until(lambda: page_says("return !!document.querySelector(arguments[0])", css), what=css)
        # A screen's code loads on first use: its header is drawn once it has.
        if heading:
            harness.wait_until(lambda: page_says("return !!document.querySelector('main h1, main h2')"),
                               what="the screen's heading")
        harness.wait_until(lambda: page_says("return !document.querySelector('main [aria-busy=true]')"),
                           what="no loading skeleton")
        harness.wait_until(lambda: page_says(BUSY_TEXT) is False, what="nothing loading")
        # Figures fill in as their reads answer, with no loading mark on some
        # screens: the picture waits until the text has stopped changing.
        seen = {"text": None, "same": 0}

        def steady():
            text = page_says("return (document.querySelector('main') || document.body).innerText")
            seen["same"] = seen["same"] + 1 if text is not None and text == seen["text"] else 0
            seen["text"] = text
            return seen["same"] >= 10
        harness.wait_until(steady, what="the screen's text to settle")

    def apply(**changes):
        settings = app.invoke("get_settings")
        settings.update(changes)
        app.invoke("update_settings", {"settings": settings})
        harness.wait_until(lambda: driver.execute_script("return document.documentElement.dataset.theme")
                           == settings["theme"], what="the theme")

    # The recorded data's last full week, opened through the page's address.
    day = (datetime.date.fromtimestamp(now_ms / 1000) - datetime.timedelta(days=7)).isoformat()
    clients = app.invoke("list_clients")
    busiest_client = max(clients, key=lambda c: len(c.get("name", "")))["id"]
    invoices = app.invoke("list_invoices")
    invoice_list = invoices if isinstance(invoices, list) else invoices.get("invoices", [])
    an_invoice = invoice_list[0]["id"]

    def go(route):
        driver.execute_script("location.hash = arguments[0]; location.reload();",
                              urllib.parse.quote(json.dumps(route)))
        app.wait_for_page()

    def page(route, css=None):
        def show():
            go(route)
            settle(css)
        return show

    def project():
        go({"name": "projects", "range": "all"})
        settle("[data-testid=project-row]")
        driver.find_elements(By.CSS_SELECTOR, "[data-testid=project-row] td")[0].click()
        harness.wait_until(lambda: driver.find_elements(By.XPATH, "//h2[starts-with(., 'Time per week')]"),
                           what="the week chart")
        settle("main section")

    def timesheet_review():
        screens["timesheet"]()
        # A click on a row's time opens it in the review panel.
        harness.wait_until(lambda: page_says(
            "const t = document.querySelector('[role=table] [data-part=entry] > span');"
            "if (t) t.click(); return !!document.querySelector('main aside')"), what="the review panel")
        settle()

    screens = {
        "calendar-day": page({"name": "calendar", "scale": "day", "date": day}, "[data-entry-id]"),
        "calendar-week": page({"name": "calendar", "scale": "week", "date": day}, "[data-entry-id]"),
        "calendar-month": page({"name": "calendar", "scale": "month", "date": day}),
        "timesheet": page({"name": "timesheet", "scale": "week", "date": day}, "[role=table] [data-part=columns]"),
        "timesheet-review": timesheet_review,
        "entries": page({"name": "entries", "range": "week", "date": day, "view": "log"},
                        "[data-testid=entry-log] [role=row]"),
        "entries-charts": page({"name": "entries", "range": "week", "date": day, "view": "charts"}),
        "entries-table": page({"name": "entries", "range": "week", "date": day, "view": "table"}),
        "timesheets": page({"name": "timesheets", "scale": "week", "date": day},
                           "[role=table][aria-label=Timesheet] [role=rowheader] button"),
        # The lists count time up to today, after the recorded year: all of it.
        "projects": page({"name": "projects", "range": "all"}, "[data-testid=project-row]"),
        "project": project,
        "clients": page({"name": "clients", "range": "all"}),
        "client": page({"name": "clients", "range": "all", "clientId": busiest_client}),
        "invoices": page({"name": "invoices"}),
        "invoice": page({"name": "invoices", "invoiceId": an_invoice}),
        "invoice-draft": page({"name": "invoices", "compose": json.dumps({"clientId": busiest_client})}),
        "timers": page({"name": "timers"}),
        "apps": page({"name": "apps"}),
    }
    for section in ("overview", "appearance", "general", "tracking", "suggestions", "data", "notifications",
                    "ai", "advanced"):
        screens[f"settings-{section}"] = page({"name": "settings", "section": section})

    def report(shot):
        path = app.screenshot(shot)
        seen = driver.execute_script(PROBE)
        print(f"{shot}: sideways={seen['sideways']} cut={seen['cut']} {path}", flush=True)

    only = os.environ.get("FIT_SCREENS", ",".join([*screens, "pulse", "reminder"])).split(",")
    for size, (w, h) in SIZES.items():
        driver.set_window_size(w, h)
        for mode in ("normal", "veryRelaxed"):
            for name in only:
                if name not in screens or (mode != "normal" and name not in ("timesheet", "timesheet-review")):
                    continue
                for theme in ("light", "dark"):
                    apply(theme=theme, sizeMode=mode)
                    screens[name]()
                    report(f"{name}-{size}-{mode}-{theme}")
    apply(theme="light", sizeMode="normal")

    if "pulse" in only:
        harness.wait_until(lambda: registrations, what="the status item to register")
        item = StatusItem(registrations[-1][1], registrations[-1][2])
        item.click("Show pulse")

        def pulse_handle():
            others = [h for h in driver.window_handles if h != main_window]
            return others and others[0]
        for theme in ("light", "dark"):
            driver.switch_to.window(main_window)
            apply(theme=theme)
            driver.switch_to.window(harness.wait_until(pulse_handle, what="the pulse panel"))
            harness.wait_until(lambda: driver.execute_script("return document.documentElement.dataset.theme")
                               == theme, what="the panel's theme")
            settle(heading=False)
            report(f"pulse-{theme}")
        driver.switch_to.window(main_window)
        item.click("Show pulse")

    if "reminder" in only:
        app.invoke("start_break")
        for theme in ("light", "dark"):
            driver.switch_to.window(main_window)
            apply(theme=theme)
            handle = harness.wait_until(
                lambda: next((h for h in driver.window_handles if h != main_window and
                              driver.switch_to.window(h) is None and
                              driver.execute_script("return window.__hourlark.label") == "reminder"), None),
                what="the reminder panel")
            driver.switch_to.window(handle)
            harness.wait_until(lambda: driver.execute_script("return document.documentElement.dataset.theme")
                               == theme, what="the reminder's theme")
            settle(heading=False)
            report(f"reminder-{theme}")
        driver.switch_to.window(main_window)
        app.invoke("end_break")
    return 0


if __name__ == "__main__":
    sys.exit(main())
