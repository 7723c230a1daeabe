"""The clients and invoice screens on the real program: the list's Overdue
marking and totals, a client with invoices, the editor's live preview and
unfinished lines, and finalizing into the stored PDF shown in the viewer."""

import os
import subprocess
import tempfile
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import seed_invoices as seed
from harness import HourlarkTestCase, wait_until

# Notes when keys go down; the editor marks each quote-and-render pair it sends.
KEY_SCRIPT = """
window.__keys = [];
document.addEventListener('keydown', () => window.__keys.push(performance.now()), true);
"""
DRAWN_AFTER = """
return performance.getEntriesByName('invoice-page-drawn').some((m) => m.startTime > arguments[0]);
"""
SENT_AFTER = """
return performance.getEntriesByName('invoice-preview-sent').map((m) => m.startTime).filter((t) => t > arguments[0]);
"""
SETTLED = """
const done = arguments[0];
requestAnimationFrame(() => done(document.getAnimations().every((a) => !(a instanceof CSSTransition))));
"""


def theme(app, name):
    settings = app.invoke("get_settings")
    settings["theme"] = name
    app.invoke("update_settings", {"settings": settings})
    wait_until(lambda: app.driver.execute_script("return document.documentElement.dataset.theme") == name,
               what=f"the {name} theme")
    # The colours change through CSS transitions: a shot is taken once a frame
    # has started them and none is still running.
    wait_until(lambda: app.driver.execute_async_script(SETTLED), what=f"the {name} theme's transitions")


def pdf_text(pdf):
    with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
        f.write(pdf)
        f.flush()
        return subprocess.run(["pdftotext", "-layout", f.name, "-"], capture_output=True, text=True, check=True).stdout


class InvoiceScreensTest(HourlarkTestCase):
    def find(self, app, xpath, timeout=20):
        return wait_until(lambda: next(iter(app.driver.find_elements(By.XPATH, xpath)), None), timeout=timeout, what=xpath)

    def button(self, app, label):
        return self.find(app, f"//button[normalize-space()='{label}' or @aria-label='{label}']")

    def open_screen(self, app, label):
        app.driver.find_element(By.CSS_SELECTOR, f"nav button[aria-label='{label}'], button[aria-label='{label}']").click()

    def test_list_marks_overdue_and_a_client_with_invoices_offers_archive(self):
        app = self.start()
        seed.business(app)
        client, _ = seed.client_with_time(app, hours=())
        late = seed.finalized(app, client, seed.day(-1), 0, [seed.manual("Audit", 100, 40_000)])
        due = seed.finalized(app, client, seed.day(0), 30, [seed.manual("Retainer", 100, 125_050)])
        paid = seed.finalized(app, client, seed.day(-40), 15, [seed.manual("Hosting", 200, 1_000)])
        app.invoke("set_invoice_paid", {"id": paid["id"], "paid": True})

        self.open_screen(app, "Invoices")
        row = self.find(app, f"//tr[td[normalize-space()='{late['number']}']]")
        self.assertIn("Overdue", row.text)
        self.assertIn("Open", self.find(app, f"//tr[td[normalize-space()='{due['number']}']]").text)
        totals = {label: self.find(app, f"//div[normalize-space()='{label}']/following-sibling::div[1]").text
                  for label in ("Open", "Overdue", "Paid")}
        self.assertEqual(totals, {"Open": "$1,250.50", "Overdue": "$400.00", "Paid": "$20.00"})
        for name in ("dark", "light"):
            theme(app, name)
            app.screenshot(f"invoice-list-{name}")

        self.open_screen(app, "Clients")
        self.find(app, "//tr[@data-testid='client-row']/td[1][contains(., 'Acme Corp')]").click()
        self.assertTrue(self.button(app, "Archive").is_enabled())
        self.assertFalse(self.button(app, "Delete").is_enabled())
        app.screenshot("client-page-light")
        self.button(app, "Archive").click()
        self.button(app, "Restore")
        self.assertIsNotNone(app.invoke("list_clients")[0]["archivedAt"])

    def test_editor_previews_once_after_typing_and_finalizes_into_the_viewer(self):
        app = self.start()
        seed.business(app)
        seed.client_with_time(app)
        app.driver.execute_script(KEY_SCRIPT)

        self.open_screen(app, "Invoices")
        self.button(app, "+ New invoice").click()
        self.find(app, "//button[@role='combobox'][@aria-label='Client']").click()
        self.find(app, "//li[@role='option'][normalize-space()='Acme Corp']").click()
        self.button(app, "+ Manual item").click()
        line = self.find(app, "//div[@role='group'][@aria-label='Item line']")
        line.find_element(By.XPATH, ".//input[@aria-label='Description']").send_keys("Setup")
        line.find_element(By.XPATH, ".//input[@aria-label='Rate']").send_keys("15")
        quantity = line.find_element(By.XPATH, ".//input[@aria-label='Quantity']")
        quantity.send_keys(Keys.CONTROL, "a")
        quantity.send_keys("1,5")
        self.assertIn("Enter a quantity above 0", line.text)
        self.find(app, "//*[normalize-space()='Finish the highlighted line items to preview.']")
        save = self.button(app, "Save draft")
        self.assertFalse(save.is_enabled())
        self.assertEqual(save.get_attribute("title"), "Finish the draft before saving")

        since = app.driver.execute_script("window.__keys.length = 0; return performance.now()")
        quantity.send_keys(Keys.CONTROL, "a")
        # Every key changes the draft ("2", then "25"): a key that leaves it
        # as it was ("2." after "2") rightly starts no new wait.
        quantity.send_keys("25")
        self.find(app, "//*[@data-testid='amount-due'][normalize-space()='$375.00']")
        self.find(app, "//*[normalize-space()='1 page']")
        sent = app.driver.execute_script(SENT_AFTER, since)
        keys = app.driver.execute_script("return window.__keys")
        self.assertGreaterEqual(len(keys), 3)
        # Debounced: nothing is sent within 400 ms of a key, and the last
        # key is followed by one preview. Keys that a busy machine delivers
        # more than 400 ms apart may each earn their own, so no count.
        self.assertTrue(sent, "a preview after the keys")
        self.assertGreaterEqual(sent[-1] - max(keys), 395)
        for at in sent:
            self.assertGreaterEqual(at - max((k for k in keys if k <= at), default=since), 395, (sent, keys))

        added = app.driver.execute_script("return performance.now()")
        self.find(app, "//button[normalize-space()='Add all']").click()
        self.find(app, "//*[@data-testid='amount-due'][normalize-space()='$735.00']")
        wait_until(lambda: app.driver.execute_script(DRAWN_AFTER, added), what="the refreshed preview")
        for name in ("light", "dark"):
            theme(app, name)
            app.screenshot(f"invoice-editor-{name}")

        self.button(app, "Finalize invoice").click()
        self.find(app, "//div[@role='alertdialog']//button[normalize-space()='Finalize']").click()
        finalized = app.driver.execute_script("return performance.now()")
        number = self.find(app, "//h1[starts-with(normalize-space(), 'INV-')]").text
        self.find(app, "//*[@role='img'][@aria-label='Page 1 of 1']")
        wait_until(lambda: app.driver.execute_script(DRAWN_AFTER, finalized), what="the stored PDF's page")
        amount = self.find(app, "//*[@data-testid='amount-due']").text
        self.assertEqual(amount, "$735.00")
        (pdf,) = self.home.db().execute("SELECT pdf FROM invoices WHERE number = ?", (number,)).fetchone()
        text = pdf_text(pdf)
        for shown in (number, amount, "Acme Corp", "Lark Studio", "Setup", "Layout pass 1"):
            self.assertIn(shown, text)
        for name in ("dark", "light"):
            theme(app, name)
            app.screenshot(f"invoice-viewer-{name}")

    def test_create_invoice_from_a_project_opens_tracked_time_on_that_project(self):
        app = self.start()
        seed.business(app)
        client, project = seed.client_with_time(app)
        other = app.invoke("create_project", {"project": {"name": "Branding", "color": "#e5a475", "clientId": client["id"]}})
        end = int(time.time() * 1000) - 8 * seed.HOUR_MS
        app.invoke("create_time_entry", {"entry": {"startedAt": end - seed.HOUR_MS, "endedAt": end,
                                                   "description": "Logo sketches", "projectId": other["id"], "billable": True}})

        self.open_screen(app, "Projects")
        self.find(app, "//tr[@data-testid='project-row']/td[1][contains(., 'Website')]").click()
        self.button(app, "Create invoice").click()
        self.find(app, "//div[@role='group'][@aria-label='Tracked time line']")
        self.button(app, "+ Tracked time").click()
        dialog = self.find(app, "//*[@role='dialog'][.//*[normalize-space()='Add tracked time']]")
        picker = self.find(app, "//*[@role='dialog']//button[@role='combobox'][@aria-label='All projects']")
        shown = "return arguments[0].querySelector('span').textContent"
        wait_until(lambda: app.driver.execute_script(shown, picker) == "Website", what="the project's name in the picker")
        # The project's time is all on the draft already: nothing of it is waiting.
        wait_until(lambda: "No approved billable time is waiting" in dialog.text, what="nothing waiting")
        self.assertNotIn("Logo sketches", dialog.text)
        self.assertNotIn(project["id"], dialog.text)
        self.assertEqual(dialog.find_elements(By.CSS_SELECTOR, "[data-testid='tracked-entry']"), [])
        for name in ("light", "dark"):
            theme(app, name)
            app.screenshot(f"tracked-time-{name}")

        # A line past the largest amount is refused where it is typed, and no total stays behind.
        dialog.find_element(By.XPATH, ".//button[normalize-space()='Cancel']").click()
        self.find(app, "//*[@data-testid='amount-due']")
        self.button(app, "+ Manual item").click()
        line = self.find(app, "//div[@role='group'][@aria-label='Item line']")
        line.find_element(By.XPATH, ".//input[@aria-label='Description']").send_keys("Licence")
        quantity = line.find_element(By.XPATH, ".//input[@aria-label='Quantity']")
        quantity.send_keys(Keys.CONTROL, "a")
        quantity.send_keys("10000000")
        line.find_element(By.XPATH, ".//input[@aria-label='Rate']").send_keys("100")
        self.assertIn("A line amount can be at most $999,999,999.99", line.text)
        wait_until(lambda: not app.driver.find_elements(By.XPATH, "//*[@data-testid='amount-due']"), what="the stale total to go")
        for name in ("light", "dark"):
            theme(app, name)
            app.screenshot(f"refused-line-{name}")

    def test_a_ten_digit_total_fits_the_amount_due_panel(self):
        app = self.start()
        seed.business(app)
        client, _ = seed.client_with_time(app, hours=())
        half = seed.manual("Platform licence", 10_000, 617_283_945)
        big = seed.finalized(app, client, seed.day(0), 30, [half, half])

        self.open_screen(app, "Invoices")
        self.find(app, f"//tr/td[normalize-space()='{big['number']}']").click()
        figure = self.find(app, "//*[@data-testid='amount-due'][normalize-space()='$1,234,567,890.00']")
        fits = app.driver.execute_script(
            "const f = arguments[0], panel = f.parentElement.getBoundingClientRect(), box = f.getBoundingClientRect();"
            "return f.scrollWidth <= f.clientWidth && box.right <= panel.right && box.left >= panel.left;", figure)
        self.assertTrue(fits, "the total stays inside its panel")
        for name in ("light", "dark"):
            theme(app, name)
            app.screenshot(f"ten-digit-total-{name}")

        self.open_screen(app, "Clients")
        self.find(app, "//tr[@data-testid='client-row']/td[1][contains(., 'Acme Corp')]").click()
        self.find(app, "//h1[contains(., 'Clients')]/span[normalize-space()='/ Acme Corp']")
        card = self.find(app, "//div[contains(@class, 'shape-cell')][div[normalize-space()='Invoiced']]")
        row = self.find(app, f"//li/button[span[normalize-space()='{big['number']}']]")
        for box in (card, row):
            self.assertTrue(app.driver.execute_script("return arguments[0].scrollWidth <= arguments[0].clientWidth", box),
                            box.text)
        for name in ("light", "dark"):
            theme(app, name)
            app.screenshot(f"client-page-{name}")
