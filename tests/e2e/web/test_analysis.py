"""My Timesheet and Time Entries over a seeded week inside the real program:
the screens show the entries, search narrows the log, export writes a file."""

import csv
import os
import re

from selenium.webdriver.common.by import By

from harness import HourlarkTestCase, wait_until
from seed_analysis import DAY_PLAN, seed_week


class AnalysisTest(HourlarkTestCase):
    def click(self, app, css=None, text=None, label=None):
        d = app.driver
        if label:
            el = wait_until(lambda: d.find_elements(By.CSS_SELECTOR, f'[aria-label="{label}"]'), what=label)[0]
        elif text:
            xpath = f'//*[self::button or self::a][normalize-space(.)="{text}"]'
            el = wait_until(lambda: d.find_elements(By.XPATH, xpath), what=text)[0]
        else:
            el = wait_until(lambda: d.find_elements(By.CSS_SELECTOR, css), what=css)[0]
        el.click()
        return el

    def page_text(self, app):
        # textContent: the driver leaves out the text of truncated cells.
        return app.driver.execute_script("return document.body.textContent")

    def test_my_timesheet_shows_the_seeded_week(self):
        app = self.start()
        _, created = seed_week(app)
        self.click(app, text="My Timesheet")
        self.click(app, css='[role=radiogroup][aria-label=Period] [role=radio]:nth-child(2)')  # Week
        self.click(app, label="Previous week")
        self.click(app, css='[role=tab]:nth-child(4)')  # All
        rows = lambda: app.driver.find_elements(By.CSS_SELECTOR, '[role=table] [role=rowgroup] [role=row]')
        all_tab = lambda: app.driver.execute_script(
            "return document.querySelector('[role=tab]:nth-child(4)')?.textContent ?? ''")
        # The table draws the rows in view (at least a screenful), the tab counts them all.
        wait_until(lambda: all_tab() == f"All{len(created)}" and 5 <= len(rows()) <= len(created),
                   what="the seeded entries in the table")
        app.screenshot("timesheet-dark")
        text = self.page_text(app)
        for group in ("Atlas redesign", "Beacon API", "Internal", "No project"):
            self.assertIn(group, text)
        # Monday and Tuesday were approved; Thursday's two entries wait for a category.
        self.assertIn("14 entries", text)
        tabs = app.driver.execute_script("return [...document.querySelectorAll('[role=tab]')].map((t) => t.textContent)")
        self.assertEqual(tabs, ["To review21", "Processing0", "Approved14", "All35"])
        app.set_theme("light")
        app.screenshot("timesheet-light")
        # A click on a row opens it in the review panel beside the table.
        rows()[4].find_element(By.CSS_SELECTOR, "span").click()
        wait_until(lambda: app.driver.find_elements(By.CSS_SELECTOR, "aside"), what="the review panel")
        # Beside it the chosen columns stay, each wide enough for its picker.
        widths = app.driver.execute_script(
            "return Object.fromEntries([...document.querySelectorAll('[data-part=columns] > span')]"
            ".map((c) => [c.textContent, c.getBoundingClientRect().width]))")
        for column in ("Project", "Category"):
            self.assertGreaterEqual(widths.get(column, 0), 100, f"{column} beside the review panel: {widths}")
        app.screenshot("timesheet-review-light")
        app.set_theme("dark")
        app.screenshot("timesheet-review-dark")

    def test_timesheets_grid_sums_the_seeded_week(self):
        app = self.start()
        seed_week(app)
        self.click(app, text="Timesheets")
        self.click(app, label="Previous week")
        table = lambda: app.driver.find_elements(By.CSS_SELECTOR, '[role=table][aria-label=Timesheet]')
        wait_until(lambda: table() and "Atlas redesign" in table()[0].get_attribute("textContent"), what="the week's grid")
        total = app.driver.find_elements(By.CSS_SELECTOR, '[role=table][aria-label=Timesheet] > [role=row]:last-child [role=cell]')
        # The seeded week holds 37 h 05 min, 22 h 15 min of it still to review.
        self.assertEqual(total[-1].get_attribute("textContent"), "37.1+22.3")
        # Every day's figure and its part still to review stay on one line.
        heights = app.driver.execute_script(
            "return [...document.querySelectorAll('[role=table][aria-label=Timesheet] button')]"
            ".map((b) => b.scrollHeight - b.clientHeight)")
        self.assertTrue(heights and all(h == 0 for h in heights), heights)
        app.screenshot("timesheets-dark")
        app.set_theme("light")
        app.screenshot("timesheets-light")

    def test_analysis_filters_searches_and_exports(self):
        app = self.start()
        _, created = seed_week(app)
        self.click(app, text="Time Entries")
        self.click(app, label="Previous week")
        table = lambda: app.driver.find_elements(By.CSS_SELECTOR, "table tbody tr")
        wait_until(lambda: len(table()) >= 6, what="a table row per category")
        app.screenshot("analysis-table-dark")
        self.assertIn("Development", self.page_text(app))
        self.click(app, text="Charts")
        wait_until(lambda: "By project" in self.page_text(app), what="the charts")
        app.screenshot("analysis-charts-dark")

        self.click(app, text="Log")
        log_rows = lambda: app.driver.find_elements(By.CSS_SELECTOR, '[data-testid=entry-log] [role=row]')
        # The log draws only the rows in view (and 8 more each side) over a list as tall as all of them.
        wait_until(lambda: log_rows(), what="the log")
        height = app.driver.execute_script(
            "return document.querySelector('[data-testid=entry-log] [role=rowgroup]').offsetHeight")
        self.assertEqual(height, 34 * len(created))
        self.assertLess(len(log_rows()), len(created))
        app.set_theme("light")
        app.screenshot("analysis-log-light")

        search = app.driver.find_element(By.CSS_SELECTOR, 'input[type=search]')
        search.send_keys("wireframes")
        wait_until(lambda: len(log_rows()) == 5, what="only the wireframes entries")
        self.assertTrue(all("wireframes" in r.get_attribute("textContent") for r in log_rows()))

        self.click(app, text="Export ▾")
        self.click(app, text="CSV")
        said = lambda: app.driver.execute_script(
            "return [...document.querySelectorAll('[role=status]')].map((n) => n.textContent).join(' | ')")
        found = wait_until(lambda: re.search(r"Exported 5 entries to (/\S+\.csv)", said()), what="the export's path")
        path = found.group(1)
        self.assertEqual(os.path.dirname(path), os.path.join(self.home.env["HOME"], "Downloads"))
        with open(path, newline="") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual([r["description"] for r in rows], ["Atlas: wireframes review"] * 5)
        app.set_theme("dark")
        app.screenshot("analysis-export-dark")
        self.assertEqual(len(DAY_PLAN) * 5, len(created))
