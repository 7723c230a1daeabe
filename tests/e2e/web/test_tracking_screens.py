"""The stopwatch, apps-and-websites and projects screens inside the real
hourlark: what a user types and clicks, checked against the real database
and the program's commands, with light and dark screenshots of each."""

import datetime
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import HourlarkTestCase, wait_until

HOUR_MS = 3_600_000


def ms(dt):
    return int(dt.timestamp() * 1000)


class Screen:
    """The main window's page as the tests use it."""

    def __init__(self, app):
        self.app = app
        self.driver = app.driver

    def go(self, label):
        self.driver.find_element(By.CSS_SELECTOR, f'nav [aria-label="{label}"], [aria-label="{label}"]').click()

    def find(self, css, timeout=20):
        return wait_until(lambda: next(iter(self.driver.find_elements(By.CSS_SELECTOR, css)), None),
                          timeout=timeout, what=css)

    def button(self, text, timeout=20):
        xpath = f'//button[normalize-space(.)="{text}" or @aria-label="{text}"]'
        return wait_until(lambda: next(iter(self.driver.find_elements(By.XPATH, xpath)), None),
                          timeout=timeout, what=f"button {text}")

    def text_shown(self, text, timeout=20):
        return wait_until(lambda: text in self.body(), timeout=timeout, what=repr(text))

    def body(self):
        # innerText: the driver's own element text leaves out truncated cells.
        return self.driver.execute_script("return document.body.innerText")

    def project_names(self):
        return self.driver.execute_script(
            "return [...document.querySelectorAll('[data-testid=\"project-row\"]')].map((r) => r.cells[0].innerText.trim())")

    def texts(self, css):
        return [e.text for e in self.driver.find_elements(By.CSS_SELECTOR, css)]

    def set_theme(self, theme):
        colours = "return getComputedStyle(document.body).color"
        before = self.driver.execute_script(colours)
        settings = self.app.invoke("get_settings")
        changed = settings["theme"] != theme
        settings["theme"] = theme
        self.app.invoke("update_settings", {"settings": settings})
        wait_until(lambda: self.driver.execute_script(
            "return document.documentElement.getAttribute('data-theme')") == theme,
            what=f"the {theme} theme")
        if changed:
            wait_until(lambda: self.driver.execute_script(colours) != before, what="the new colours")
        # Two frames, so the new colours are painted before the picture.
        self.driver.execute_async_script(
            "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));")

    def both_themes(self, name):
        for theme in ("light", "dark"):
            self.set_theme(theme)
            time.sleep(0.3)  # transitions
            self.app.screenshot(f"{name}-{theme}")


class TrackingScreensTest(HourlarkTestCase):
    def start_window_manager(self):
        """A window manager on this run's display, so the window in front is known to the capture."""
        self.spawn("--sm-disable", program="openbox")

    def test_stopwatches_and_apps(self):
        self.start_window_manager()
        app = self.start()
        s = Screen(app)
        # Capture runs at any hour of this test, not only inside the default 07:00-19:00.
        settings = app.invoke("get_settings")
        settings["trackingHours"]["enabled"] = False
        app.invoke("update_settings", {"settings": settings})

        # Stopwatches: a blank name creates nothing; "Write" creates one.
        s.go("Stopwatches")
        name = s.find('input[aria-label="New tracker name"]')
        create = s.button("New tracker")
        self.assertFalse(create.is_enabled())
        name.send_keys("   ")
        self.assertFalse(create.is_enabled())
        name.send_keys(Keys.CONTROL, "a")
        name.send_keys("Write")
        self.assertTrue(create.is_enabled())
        create.click()
        timers = wait_until(lambda: app.invoke("list_timers"), what="the new stopwatch")
        self.assertEqual([t["label"] for t in timers], ["Write"])
        self.assertRegex(timers[0]["id"], r"^t\d+$")
        with self.home.db() as db:
            db.execute("UPDATE timers SET accumulated_ms = ? WHERE id = ?", (HOUR_MS, timers[0]["id"]))
        s.go("Apps")
        s.go("Stopwatches")
        s.text_shown("1:00:00")
        s.both_themes("stopwatches")

        # Apps: yesterday 06:10-22:30 of an editor and a browser, an idle break between.
        yesterday = datetime.datetime.combine(datetime.date.today() - datetime.timedelta(days=1), datetime.time())
        at = lambda h, m: ms(yesterday + datetime.timedelta(hours=h, minutes=m))
        now = ms(datetime.datetime.now())
        with self.home.db() as db:
            for app_id, ident, shown in (("a-editor", "org.example.Editor", "Editor"),
                                         ("a-web", "org.example.Browser", "Browser")):
                db.execute("INSERT INTO apps (id, kind, identifier, display_name, first_seen, last_seen, created_at,"
                           " updated_at) VALUES (?, 'app', ?, ?, ?, ?, ?, ?)",
                           (app_id, ident, shown, at(6, 10), at(22, 30), now, now))
            for app_name, app_id, kind, start, end in (
                    ("Editor", "a-editor", "activity", at(6, 10), at(12, 0)),
                    ("Idle", None, "break", at(12, 0), at(13, 0)),
                    ("Browser", "a-web", "activity", at(13, 0), at(22, 30))):
                db.execute("INSERT INTO segments (app, title, kind, started_at, ended_at, app_id)"
                           " VALUES (?, '', ?, ?, ?, ?)", (app_name, kind, start, end, app_id))
        s.go("Apps")
        s.button("Previous day").click()
        s.text_shown("Browser")
        hours = s.texts('[data-testid="apps-hour"]')
        labels = [datetime.time(h).strftime("%-I %p") for h in (6, 23)]
        self.assertEqual([hours[0].replace("\u202f", " "), hours[-1].replace("\u202f", " ")], labels)
        figure = s.find('[role="figure"][aria-label="Apps & Websites"]').text
        self.assertNotIn("Idle", figure)

        # The window in front (the program's own) is being recorded; excluding its
        # app closes the open segment at once, not at the next switch.
        def open_segment_app():
            with self.home.db() as db:
                row = db.execute("SELECT app FROM segments WHERE ended_at IS NULL AND kind = 'activity'").fetchone()
            return row and row[0]
        front = wait_until(open_segment_app, what="an open activity segment")
        record = wait_until(lambda: next((a for a in app.invoke("list_apps")
                                          if front in (a["displayName"], a["identifier"])), None),
                            what=f"the app {front}")
        front_app = record["displayName"] or record["identifier"]
        s.button("Table").click()
        search = s.find('input[aria-label="Search apps"]')
        search.send_keys(front_app.upper())
        wait_until(lambda: "Editor" not in s.body(), what="the search to narrow the table")
        pill = lambda: s.find('[role="status"]').get_attribute("aria-label")
        wait_until(lambda: pill() == f"Tracking · {front}", what="the status to name the app in front")
        s.button(f"Tracking {front_app}").click()
        wait_until(lambda: not open_segment_app(), timeout=5, what="the open segment to close")
        # ... and the status stops naming it without waiting for another switch.
        wait_until(lambda: pill() == "Tracking active", timeout=5, what="the status to drop the excluded app")
        search.send_keys(Keys.CONTROL, "a")
        search.send_keys(Keys.BACKSPACE)
        s.text_shown("Editor")
        s.both_themes("apps-table")
        s.button("Timeline").click()
        s.both_themes("apps-timeline")

    def test_projects(self):
        app = self.start()
        s = Screen(app)
        acme = app.invoke("create_client", {"client": {"name": "Acme", "defaultRate": 100}})
        app.invoke("create_project", {"project": {"name": "Atlas", "color": "#56c2b1", "clientId": acme["id"],
                                                  "budgetKind": "hours", "budgetValue": 40}})
        beacon = app.invoke("create_project", {"project": {"name": "Beacon", "color": "#df84b5",
                                                           "aiHints": "beacon, ~/Code/beacon"}})
        s.go("Projects")
        s.text_shown("Atlas")
        self.assertEqual("".join(s.texts('[role="tab"]')[0].split()), "Active2")
        s.both_themes("projects")

        # Search by the client's name, in any case.
        search = s.find('input[aria-label="Search projects"]')
        search.send_keys("ACME")
        wait_until(lambda: s.project_names() == ["Atlas"], what="the search")
        search.send_keys(Keys.CONTROL, "a")
        search.send_keys(Keys.BACKSPACE)

        # The range goes into the route; the page of a project and back.
        s.find('button[aria-label="Time range"]').click()
        s.find('[role="option"]').find_element(By.XPATH, '//*[@role="option" and normalize-space(.)="All time"]').click()
        wait_until(lambda: sorted(s.project_names()) == ["Atlas", "Beacon"], what="both rows")
        rows = s.driver.find_elements(By.CSS_SELECTOR, '[data-testid="project-row"]')
        rows[s.project_names().index("Beacon")].find_element(By.TAG_NAME, "td").click()
        s.text_shown("Matched apps")
        s.text_shown("AI hint")
        s.both_themes("project-page")

        # Delete returns to the table with the same range; Ctrl+Z brings the project back.
        s.button("Delete").click()
        dialog = s.find('[role="alertdialog"]')
        self.assertIn("Undo with Ctrl+Z", dialog.text)
        dialog.find_element(By.XPATH, './/button[normalize-space(.)="Delete"]').click()
        wait_until(lambda: "Beacon" not in s.body(), what="Beacon to leave the table")
        range_button = s.find('button[aria-label="Time range"]')
        self.assertIn("All time", s.driver.execute_script("return arguments[0].innerText", range_button))
        self.assertEqual("".join(s.texts('[role="tab"]')[0].split()), "Active1")
        ActionChains(s.driver).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()
        s.text_shown("Beacon")
        self.assertIn(beacon["id"], [p["id"] for p in app.invoke("list_projects")])
