"""The look inside the real program's engine: text in the accent reads on
the panels in both themes for every accent, check boxes take the accent, the
review panel's actions stay on one row at the window's first size, and the
screens with small fixes, in light and dark pictures."""

import datetime
import re

from selenium.webdriver.common.by import By

from harness import HourlarkTestCase, wait_until
from seed_review import last_monday, seed_week

ACCENTS = ("green", "blue", "purple", "orange")

# A probe of each kind of text in the accent, on the lightest and the darkest
# card of the theme, read back as the engine computed it.
PROBE = """
const probe = document.createElement('div');
probe.innerHTML = `
  <div style="background: var(--bg-panel)"><span class="text-accent-text">a</span></div>
  <div style="background: var(--bg-settings-card)"><span class="text-accent-text">b</span></div>
  <div style="background: var(--bg-canvas)"><span class="text-accent-text">c</span></div>
  <input type="checkbox" checked>`;
document.body.append(probe);
const read = (el) => getComputedStyle(el);
const out = {
  pairs: [...probe.querySelectorAll('span')].map((s) => [read(s).color, read(s.parentElement).backgroundColor]),
  check: read(probe.querySelector('input')).accentColor,
  accent: read(document.documentElement).getPropertyValue('--accent').trim(),
};
probe.remove();
return out;
"""


def rgb(text):
    r, g, b = (float(v) for v in re.findall(r"[\d.]+", text)[:3])
    return r, g, b


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def luminance(colour):
    def lin(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = colour
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)


def contrast(a, b):
    hi, lo = sorted((luminance(a), luminance(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


class LookTest(HourlarkTestCase):
    def apply(self, **changes):
        settings = self.app.invoke("get_settings")
        settings.update(changes)
        self.app.invoke("update_settings", {"settings": settings})
        wait_until(lambda: self.app.driver.execute_script("return document.documentElement.dataset.theme")
                   == changes.get("theme", settings["theme"]), what="the theme")

    def shots(self, name):
        for word in ("light", "dark"):
            self.apply(theme=word)
            self.app.screenshot(f"{name}-{word}")

    def find(self, css):
        return wait_until(lambda: next(iter(self.app.driver.find_elements(By.CSS_SELECTOR, css)), None), what=css)

    def test_accent_text_reads_in_both_themes_for_every_accent(self):
        self.app = self.start()
        for theme in ("light", "dark"):
            for accent in ACCENTS:
                with self.subTest(theme=theme, accent=accent):
                    self.apply(theme=theme, accent=accent)
                    seen = wait_until(lambda: (lambda p: p if p["accent"] else None)(
                        self.app.driver.execute_script(PROBE)), what="the probe")
                    for text, background in seen["pairs"]:
                        self.assertGreaterEqual(contrast(rgb(text), rgb(background)), 4.5, (text, background))
                    self.assertEqual(rgb(seen["check"]), hex_rgb(seen["accent"]))
        self.find('[aria-label="Settings"]').click()
        self.find("[aria-label='Accent colour']")
        self.apply(accent="blue")
        self.shots("settings-blue")

    def test_review_actions_stay_on_one_row(self):
        self.app = app = self.start()
        monday = last_monday()
        _, _, week = seed_week(app, self.home, monday)
        app.driver.find_element(By.XPATH, "//button[normalize-space(.)='Week']").click()
        self.find("button[aria-label='Previous week']").click()
        pending = next(e for e in week if e["status"] == "pending" and e["categoryId"])
        self.find(f"button[data-entry-id='{pending['id']}']").click()
        self.find(f"[data-testid=review-panel][data-entry-id='{pending['id']}']")
        self.shots("review-panel")
        # One row: every button shares some height with every other one.
        boxes = app.driver.execute_script(
            "return [...document.querySelectorAll('[data-testid=review-actions] button')]"
            ".map((b) => { const r = b.getBoundingClientRect(); return [r.top, r.bottom]; })")
        self.assertGreaterEqual(len(boxes), 4)
        self.assertLess(max(top for top, _ in boxes), min(bottom for _, bottom in boxes), boxes)

    def test_client_project_and_invoice_screens(self):
        self.app = app = self.start()
        acme = app.invoke("create_client", {"client": {"name": "Acme", "defaultRate": 100}})
        app.invoke("create_project", {"project": {"name": "Atlas", "color": "#56c2b1", "clientId": acme["id"]}})
        go = lambda label: self.find(f'nav [aria-label="{label}"]').click()

        go("Clients")
        self.find("tr[data-testid=client-row]")
        self.shots("clients")
        self.find("tr[data-testid=client-row] td").click()
        status = wait_until(lambda: self.app.driver.execute_script(
            "const row = [...document.querySelectorAll('tr')].find((r) => r.innerText.includes('Atlas'));"
            "return row && row.cells[1].innerText.trim()"), what="the project row")
        self.assertEqual(status, "Active")
        self.shots("client-page")

        # A new project without a due date: the date field shows no date of its own.
        go("Projects")
        self.find("button[aria-label='Time range']")
        app.driver.find_element(By.XPATH, "//button[normalize-space(.)='+ New project']").click()
        due = self.find("input[type=date]")
        self.assertEqual(due.get_attribute("value"), "")
        self.assertEqual(app.driver.execute_script("return getComputedStyle(arguments[0]).color", due), "rgba(0, 0, 0, 0)")
        self.shots("project-editor")
        app.driver.find_element(By.XPATH, "//button[normalize-space(.)='Cancel']").click()

        go("Invoices")
        self.find("input[aria-label='Search invoices']")
        self.shots("invoices")
        go("Apps")
        self.find("[role=tab]").find_element(By.XPATH, "//*[@role='tab' and normalize-space(.)='Table']").click()
        self.find("input[aria-label='Search apps']")
        self.shots("apps")
