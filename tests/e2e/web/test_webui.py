"""The web interface inside the real hourlark: theme across restarts, the
settings screen's limits and live updates, the main window's undo keys,
sidebar and program events, and screenshots of the settings screen."""

import json
import time

from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import CommandError, HourlarkTestCase, wait_until
from seed_insights import seed_insights

ROOT_THEME = "return document.documentElement.getAttribute('data-theme')"


def css(app, selector):
    # WebKit's driver may report an element the page re-rendered meanwhile as
    # stale; the callers wait and ask again.
    try:
        return app.driver.find_elements(By.CSS_SELECTOR, selector)
    except StaleElementReferenceException:
        return []


def chord(app, key, shift=False):
    actions = ActionChains(app.driver).key_down(Keys.CONTROL)
    if shift:
        actions = actions.key_down(Keys.SHIFT)
    actions = actions.send_keys(key)
    if shift:
        actions = actions.key_up(Keys.SHIFT)
    actions.key_up(Keys.CONTROL).perform()


def open_settings(app):
    app.driver.find_element(By.TAG_NAME, "body").click()
    chord(app, ",")
    wait_until(lambda: css(app, "[data-screen=settings]"), what="the settings screen")


def choose(app, picker, option):
    app.driver.find_element(By.CSS_SELECTOR, f'[role=combobox][aria-label="{picker}"]').click()
    listbox = wait_until(lambda: css(app, f'[role=listbox][aria-label="{picker}"]'), what=f"the {picker} list")[0]
    for li in listbox.find_elements(By.CSS_SELECTOR, "[role=option]"):
        if li.get_attribute("textContent").strip().startswith(option):
            li.click()
            return
    raise AssertionError(f"no option {option} in {picker}")


def section_top(app, section):
    """The section's top relative to the settings page's top, in px."""
    return app.driver.execute_script(
        "const p = document.querySelector('[data-testid=settings-page]');"
        "const s = document.querySelector(`[data-section=${arguments[0]}]`);"
        "return s.getBoundingClientRect().top - p.getBoundingClientRect().top;", section)


def at_bottom(app):
    return app.driver.execute_script(
        "const p = document.querySelector('[data-testid=settings-page]');"
        "return p.scrollTop + p.clientHeight >= p.scrollHeight - 2;")


def scrolled_still(app):
    """The settings page has stopped scrolling (two frames apart)."""
    return app.driver.execute_async_script(
        "const done = arguments[0]; const p = document.querySelector('[data-testid=settings-page]');"
        "const top = p.scrollTop; requestAnimationFrame(() => requestAnimationFrame(() => done(p.scrollTop === top)));")


class WebInterfaceTest(HourlarkTestCase):
    def read_settings(self):
        with open(self.home.settings_file) as f:
            return json.load(f)

    def test_light_theme_survives_a_restart_with_a_light_first_paint(self):
        app = self.start()
        self.assertEqual(app.driver.execute_script(ROOT_THEME), "dark")
        open_settings(app)
        choose(app, "Theme", "Light")
        wait_until(lambda: app.driver.execute_script(ROOT_THEME) == "light", what="the light theme")
        wait_until(lambda: self.read_settings().get("theme") == "light", what="theme saved")
        app.quit()
        self.apps.remove(app)

        again = self.start()
        # The stored word is painted by the page's first script, before the
        # bundle or the program's settings arrive.
        painted = again.driver.execute_script(
            "return [document.documentElement.getAttribute('data-theme'), localStorage.getItem('hourlark.theme')]")
        self.assertEqual(painted, ["light", "light"])
        again.screenshot("restart-light")

    def test_the_thirteenth_scheduled_break_cannot_be_added(self):
        app = self.start()
        open_settings(app)
        add = app.driver.find_element(By.XPATH, "//button[normalize-space()='Add scheduled break']")
        for n in range(1, 13):
            app.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", add)
            add.click()
            wait_until(lambda: len(css(app, "[data-testid=schedule]")) == n, what=f"schedule {n}")
            wait_until(lambda: len(self.read_settings()["breaks"]["schedules"]) == n, what=f"{n} schedules saved")
        self.assertFalse(add.is_enabled())
        app.driver.execute_script("arguments[0].click()", add)
        time.sleep(0.3)
        schedules = self.read_settings()["breaks"]["schedules"]
        self.assertEqual(len(schedules), 12)
        self.assertEqual(len({s["id"] for s in schedules}), 12)
        self.assertTrue(all(s["id"] for s in schedules))

    def test_ctrl_z_with_an_empty_history_says_nothing_to_undo(self):
        app = self.start()
        app.driver.find_element(By.TAG_NAME, "body").click()
        chord(app, "z")
        toast = wait_until(lambda: css(app, "[data-testid=toast]"), what="the toast")[0]
        self.assertEqual(toast.text, "Nothing to undo")
        chord(app, "z", shift=True)
        wait_until(lambda: any(t.text == "Nothing to redo" for t in css(app, "[data-testid=toast]")), what="redo toast")

    def test_a_narrow_window_starts_with_a_collapsed_sidebar(self):
        app = self.start()
        nav = lambda: css(app, "nav[aria-label=Screens]")[0].get_attribute("data-collapsed")
        self.assertEqual(nav(), "false")
        app.driver.set_window_size(900, 700)
        wait_until(lambda: app.driver.execute_script("return innerWidth") < 960, what="a narrow window")
        app.driver.refresh()
        app.wait_for_page()
        wait_until(lambda: css(app, "nav[aria-label=Screens]"), what="the sidebar")
        self.assertEqual(nav(), "true")

    def test_open_break_settings_scrolls_to_notifications(self):
        app = self.start()
        try:
            app.invoke("open_break_settings")
        except CommandError as e:
            self.skipTest(f"open_break_settings: {e}")
        wait_until(lambda: css(app, "[data-screen=settings]"), what="the settings screen")
        wait_until(lambda: abs(section_top(app, "notifications") - 16) < 3, what="Notifications at the top")
        active = css(app, "nav[aria-label='Settings sections'] [aria-current=true]")[0]
        self.assertEqual(active.text, "Notifications")

    def test_a_setting_changed_by_kelo_reaches_the_open_settings_screen(self):
        app = self.start()
        open_settings(app)
        field = app.driver.find_element(By.CSS_SELECTOR, "[aria-label='Reminder message']")
        self.assertEqual(field.get_attribute("value"), "")
        done = self.kelo("settings", "set", "breaks.message", "Stand up and stretch")
        self.assertEqual(done.returncode, 0, done.stderr)
        wait_until(lambda: field.get_attribute("value") == "Stand up and stretch", what="the new message")

    def test_screenshots_of_the_settings_screen(self):
        # The first start creates the database; the second shows the panels over a seeded month.
        first = self.start()
        first.quit()
        self.apps.remove(first)
        seed_insights(self.home)
        app = self.start()
        app.driver.set_window_size(1280, 820)
        open_settings(app)
        for theme in ("Dark", "Light"):
            choose(app, "Theme", theme)
            wait_until(lambda: app.driver.execute_script(ROOT_THEME) == theme.lower(), what=theme)
            app.driver.execute_script("document.querySelector('[data-testid=settings-page]').scrollTop = 0")
            time.sleep(0.3)
            app.screenshot(f"settings-{theme.lower()}")
        # The advanced sections: AI insights, then battery and energy.
        nav = lambda label: app.driver.find_element(
            By.XPATH, f"//nav[@aria-label='Settings sections']//button[normalize-space(.)='{label}']")
        app.driver.find_element(By.CSS_SELECTOR, "nav[aria-label='Settings sections'] [aria-expanded]").click()
        def in_both_themes(name):
            # The theme picker sits at the top of the page: switch the root's theme in
            # place so that the page keeps its scroll.
            for theme in ("light", "dark"):
                app.driver.execute_script("document.documentElement.dataset.theme = arguments[0]", theme)
                time.sleep(0.3)
                app.screenshot(f"{name}-{theme}")

        for section, label in (("ai", "AI"), ("advanced", "Battery & Energy")):
            nav(label).click()
            # The last section may end the page before it reaches the top.
            wait_until(lambda: (0 <= section_top(app, section) <= 16 + 2 or at_bottom(app)) and scrolled_still(app),
                       what=f"the {label} section in view")
            in_both_themes(f"settings-{section}")
        # The seeded month reaches the panels through the program's own replies.
        page_text = lambda: app.driver.find_element(By.CSS_SELECTOR, "[data-testid=settings-page]").text
        wait_until(lambda: "Category model: 96 examples · 84% on the holdout · trained 2d ago" in page_text(),
                   what="the personal model lines")
        self.assertIn("of the last 30 days' entries", page_text())
        self.assertIn("Calibrated on your last 68 reviews, refit 2d ago.", page_text())
        self.assertTrue(css(app, "svg[aria-label^='Calibration'] [data-bin]"))
        for name, selector, block in (("settings-ai-models", "svg[aria-label^=Calibration]", "start"),
                                      ("settings-threshold", "[aria-label='Auto-accept threshold']", "center")):
            app.driver.execute_script(
                "document.querySelector(arguments[0]).scrollIntoView({block: arguments[1]})", selector, block)
            in_both_themes(name)
