"""Whole-program runs of what users met on their desktops: a stale "building"
entry finished at start and logged with its real length, the day view
opened late in the evening with now (and the recording entry) in view, the
dirty invoice editor asking on every way out, a client with more tracked
time than one invoice holds, and Backspace with its undoable toast."""

import datetime
import uuid
from zoneinfo import ZoneInfo

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import seed_invoices as seed
from harness import Home, HourlarkTestCase, wait_until
from seed_review import local_ms

MINUTE_MS = 60_000
HOUR_MS = 3_600_000

# Named zones only: the web engine takes its time zone from ICU, which reads
# TZ only when it holds a zone name (a POSIX rule such as "XXX-05:30" leaves
# the page on the system's zone while the program's own clock follows it).
ZONES = ("Pacific/Pago_Pago", "Pacific/Honolulu", "Pacific/Marquesas", "America/Anchorage", "America/Los_Angeles",
         "America/Denver", "America/Chicago", "America/New_York", "America/Halifax", "America/St_Johns",
         "America/Sao_Paulo", "America/Noronha", "Atlantic/Cape_Verde", "UTC", "Europe/Paris", "Europe/Athens",
         "Europe/Moscow", "Asia/Tehran", "Asia/Dubai", "Asia/Kabul", "Asia/Karachi", "Asia/Kolkata",
         "Asia/Kathmandu", "Asia/Dhaka", "Asia/Yangon", "Asia/Bangkok", "Asia/Shanghai", "Australia/Eucla",
         "Asia/Tokyo", "Australia/Darwin", "Australia/Brisbane", "Australia/Adelaide", "Australia/Sydney",
         "Pacific/Noumea", "Pacific/Tarawa", "Pacific/Auckland", "Pacific/Chatham", "Pacific/Tongatapu",
         "Pacific/Kiritimati")


def zone_where_now_is(hour, minute):
    """The zone whose local time now is within `hour` and nearest to
    hour:minute (whole-hour zones reach every hour, others come nearer), with
    its offset from UTC in minutes."""
    now = datetime.datetime.now(datetime.timezone.utc)

    def distance(name):
        local = now.astimezone(ZoneInfo(name))
        return abs(local.minute - minute) if local.hour == hour else 1440

    zone = min(ZONES, key=distance)
    return zone, int(now.astimezone(ZoneInfo(zone)).utcoffset().total_seconds() // 60)


# Where the now line and the recording entry's block sit in the day view's
# visible box (below its sticky head).
NOW_PLACE = """
const view = document.querySelector('[data-testid=day-view]');
if (!view) return null;
const pill = view.querySelector("[title^='Recording since']");
const block = view.querySelector(`button[data-entry-id='${arguments[0]}']`);
if (!pill || !block) return null;
const v = view.getBoundingClientRect(), line = pill.parentElement.getBoundingClientRect();
const b = block.getBoundingClientRect();
const lane = view.querySelector('[data-testid=entry-lane]');
const top = v.top + view.firstElementChild.offsetHeight;
return {scroll: view.scrollTop, centre: (top + v.bottom) / 2, line: line.top, top, bottom: v.bottom,
        blockTop: b.top, blockBottom: b.bottom, hourHeight: Number(lane.dataset.hourHeight)};
"""

# The invoice form's scroller: the nearest scrolling ancestor of the subject field.
FORM_SCROLLER = """
let el = arguments[0];
while (el && !(getComputedStyle(el).overflowY === 'auto' && el.scrollHeight > el.clientHeight)) el = el.parentElement;
return el;
"""

SUBJECT = "input[placeholder='Optional, e.g. Website redesign']"

# Whether the invoice preview drew a page after the given moment of the page's clock.
DRAWN_AFTER = "return performance.getEntriesByName('invoice-page-drawn').some((m) => m.startTime > arguments[0]);"


class ScreenFlowsTest(HourlarkTestCase):
    def find(self, xpath, timeout=30):
        return wait_until(lambda: next(iter(self.app.driver.find_elements(By.XPATH, xpath)), None), timeout=timeout,
                          what=xpath)

    def css(self, selector, timeout=30):
        return wait_until(lambda: next(iter(self.app.driver.find_elements(By.CSS_SELECTOR, selector)), None),
                          timeout=timeout, what=selector)

    def button(self, label):
        return self.find(f"//button[normalize-space()='{label}' or @aria-label='{label}']")

    def editor_status(self):
        return self.app.driver.execute_script(
            "return document.querySelector('[data-testid=editor-status]')?.textContent ?? null")

    def saved_subject(self):
        return self.home.db().execute("SELECT subject FROM invoices").fetchone()[0]

    def test_a_stale_building_entry_is_finished_at_start_with_its_real_length(self):
        self.app = self.start()  # makes the database
        self.apps.remove(self.app)
        self.app.quit()
        # Two days ago, 09:00 to 10:30: every segment closed long ago, the
        # entry left "building" (as a program stopped over a weekend leaves it).
        day = datetime.date.today() - datetime.timedelta(days=2)
        start, middle, end = local_ms(day, 9), local_ms(day, 9.75), local_ms(day, 10.5)
        entry_id = str(uuid.uuid4())
        with self.home.db() as db:
            db.execute("INSERT INTO time_entries (id, started_at, ended_at, description, status, created_at, updated_at) "
                       "VALUES (?, ?, ?, 'Untitled session', 'building', ?, ?)", (entry_id, start, end, start, end))
            for a, b, title in ((start, middle, "notes.md - Code"), (middle, end, "Docs - Firefox")):
                db.execute("INSERT INTO segments (app, title, kind, started_at, ended_at, entry_id) "
                           "VALUES (?, ?, 'activity', ?, ?, ?)", (title.split(" - ")[-1], title, a, b, entry_id))
        self.app = self.start()

        status = lambda: self.home.db().execute("SELECT status, ended_at, description FROM time_entries WHERE id = ?",
                                                (entry_id,)).fetchone()
        finished = wait_until(lambda: (lambda s: s if s and s[0] != "building" else None)(status()),
                              what="the entry finished at start")
        self.assertEqual(finished[1], end)
        description = finished[2]

        self.button("Time Entries").click()
        self.css("button[role=combobox][aria-label='Date range']").click()
        self.find("//li[@role='option'][normalize-space()='Last 30 days']").click()
        self.button("Log").click()
        row = self.find(f"//*[@data-testid='entry-log']//*[@role='row'][contains(., '{description}')]")
        cells = lambda: self.app.driver.execute_script(
            "return [...arguments[0].children].map((c) => c.textContent)", row)
        wait_until(lambda: cells()[-1] == "1h 30m", what=f"1h 30m in the row, not {cells()}")
        self.app.shots("stale-entry-log")

    def test_the_day_view_opened_late_in_the_evening_centres_now_and_the_recording_entry(self):
        for hour, minute in ((21, 30), (23, 30)):
            with self.subTest(at=f"{hour}:{minute:02d}"):
                if self.apps:
                    self.apps.pop().quit()
                    self.home.remove()
                    self.home = Home()
                zone, offset = zone_where_now_is(hour, minute)
                self.home.env["TZ"] = zone
                self.app = app = self.start()
                self.assertEqual(app.driver.execute_script("return -new Date().getTimezoneOffset()"), offset, zone)

                # Forty minutes of work up to now: the entry that is recording.
                now = int(datetime.datetime.now().timestamp() * 1000)
                with self.home.db() as db:
                    for k in range(4):
                        db.execute("INSERT INTO segments (app, title, kind, started_at, ended_at) "
                                   "VALUES ('Code', 'main.cpp - Code', 'activity', ?, ?)",
                                   (now - (40 - 10 * k) * MINUTE_MS, now - (30 - 10 * k) * MINUTE_MS))
                built = app.invoke("rebuild_time_entries", {"startMs": now - HOUR_MS, "endMs": now})
                recording = [e for e in built if e["status"] == "building"]
                self.assertEqual(len(recording), 1, built)

                # The calendar's first show, as when it is opened now.
                app.driver.refresh()
                app.wait_for_page()
                place = wait_until(lambda: app.driver.execute_script(NOW_PLACE, recording[0]["id"]),
                                   what="the now line and the recording entry")
                # Centred at the first show (within a quarter of an hour: the
                # line has moved on by the time the page took since).
                self.assertGreater(place["scroll"], 0)
                self.assertLess(abs(place["line"] - place["centre"]), place["hourHeight"] / 4, place)
                self.assertGreater(place["blockBottom"], place["top"], place)
                self.assertLess(place["blockTop"], place["bottom"], place)
                self.app.shots(f"day-view-at-{hour}")

    def test_every_way_out_of_a_dirty_invoice_asks_and_the_first_save_keeps_the_form(self):
        self.app = app = self.start()
        seed.business(app)
        seed.client_with_time(app, hours=())
        self.button("Invoices").click()
        self.button("+ New invoice").click()
        self.find("//button[@role='combobox'][@aria-label='Client']").click()
        self.find("//li[@role='option'][normalize-space()='Acme Corp']").click()
        for n in range(6):
            # Clicked on the element, not at a point: the lines added and the
            # preview drawn beside them move the button while it is pressed.
            app.driver.execute_script("arguments[0].click()", self.button("+ Manual item"))
            line = wait_until(lambda: app.driver.find_elements(By.XPATH, "//div[@role='group'][@aria-label='Item line']")[n:],
                              what="a new line")[0]
            line.find_element(By.XPATH, ".//input[@aria-label='Description']").send_keys(f"Workshop day {n + 1}")
            line.find_element(By.XPATH, ".//input[@aria-label='Rate']").send_keys("900")
        subject = self.css(SUBJECT)
        subject.send_keys("Spring workshops")
        notes_xpath = "//section[button[span[normalize-space()='Payment and notes']]]/button"
        self.find(notes_xpath).click()
        # Read again: the preview's answer may have drawn the form anew since.
        wait_until(lambda: self.find(notes_xpath).get_attribute("aria-expanded") == "true", what="the open section")
        form = app.driver.execute_script(FORM_SCROLLER, subject)
        self.assertIsNotNone(form, "the form scrolls")
        app.driver.execute_script("arguments[0].scrollTop = arguments[0].scrollHeight", form)
        scrolled = app.driver.execute_script("return arguments[0].scrollTop", form)
        self.assertGreater(scrolled, 0)

        # The first save of the new draft keeps the editor as it was.
        saved_at = app.driver.execute_script("return performance.now()")
        self.button("Save draft").click()
        status = self.editor_status
        wait_until(lambda: status() == "Draft saved.", what="Draft saved.")
        self.find("//h1[normalize-space()='Edit draft invoice']")
        self.assertEqual(self.saved_subject(), "Spring workshops")
        self.assertEqual(self.css(SUBJECT).get_attribute("value"), "Spring workshops")
        self.assertEqual(self.find(notes_xpath).get_attribute("aria-expanded"), "true")
        form = app.driver.execute_script(FORM_SCROLLER, self.css(SUBJECT))
        self.assertEqual(app.driver.execute_script("return arguments[0].scrollTop", form), scrolled)
        wait_until(lambda: app.driver.execute_script(DRAWN_AFTER, saved_at), what="the saved draft's preview")
        self.app.shots("invoice-first-save")

        # Unsaved again: every way out asks, and "Cancel" stays with the typing.
        self.css(SUBJECT).send_keys(" and follow-up")
        typed = "Spring workshops and follow-up"
        wait_until(lambda: status() == "Unsaved changes", what="the unsaved edit")
        ways = (("Cancel", lambda: self.find("//footer//button[normalize-space()='Cancel']").click()),
                ("Back to invoices", lambda: self.button("Back to invoices").click()),
                ("the sidebar", lambda: self.button("Calendar").click()),
                ("the title bar's Back", lambda: self.button("Back").click()),
                ("Ctrl+, to settings", lambda: self.app.press(Keys.CONTROL, ",")))
        for way, leave in ways:
            with self.subTest(way=way):
                leave()
                dialog = self.find("//div[@role='alertdialog'][.//*[normalize-space()='Discard changes?']]")
                self.assertIn("Your unsaved edits to this invoice will be lost.", dialog.text)
                if way == "Cancel":
                    self.app.shots("invoice-discard-question")
                dialog.find_element(By.XPATH, ".//button[normalize-space()='Cancel']").click()
                wait_until(lambda: not app.driver.find_elements(By.XPATH, "//div[@role='alertdialog']"),
                           what="the question to close")
                self.assertEqual(self.css(SUBJECT).get_attribute("value"), typed)
                self.find("//h1[normalize-space()='Edit draft invoice']")

        # "Discard" goes where the user was going, without the typing.
        self.button("Calendar").click()
        self.find("//div[@role='alertdialog']//button[normalize-space()='Discard']").click()
        self.css("[data-testid=day-view]")
        self.assertEqual(self.saved_subject(), "Spring workshops")

    def test_tracked_time_past_the_line_cap_makes_a_full_draft_and_says_what_is_left(self):
        self.app = app = self.start()
        seed.business(app)
        client, project = seed.client_with_time(app, hours=())
        # 747 approved billable half hours, one an hour back from an hour ago.
        newest = int(datetime.datetime.now().timestamp() * 1000) - HOUR_MS
        starts = [newest - k * HOUR_MS for k in range(747)]
        with self.home.db() as db:
            db.executemany(
                "INSERT INTO time_entries (id, started_at, ended_at, description, project_id, status, billable, "
                "created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'approved', 1, ?, ?)",
                [(str(uuid.uuid4()), s, s + HOUR_MS // 2, f"Support block {k}", project["id"], s, s)
                 for k, s in enumerate(starts)])

        self.button("Clients").click()
        self.find("//tr[@data-testid='client-row']/td[1][contains(., 'Acme Corp')]").click()
        self.button("Create invoice").click()
        count = "return document.querySelectorAll(\"[role=group][aria-label='Tracked time line']\").length"
        wait_until(lambda: app.driver.execute_script(count) == 500, what="500 tracked lines")
        said = self.find("//*[@role='status'][normalize-space()='An invoice holds at most 500 lines: the oldest "
                         "entries were added, and 247 more entries are left for the next invoice.']")
        wait_until(lambda: app.driver.execute_script(DRAWN_AFTER, 0), what="the draft's preview")
        app.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", said)
        self.app.shots("invoice-line-cap")

        # Saved, it holds the 500 oldest entries; the newest 247 stay free.
        self.button("Save draft").click()
        wait_until(lambda: self.editor_status() == "Draft saved.", what="Draft saved.")
        with self.home.db() as db:
            (invoice_id,) = db.execute("SELECT id FROM invoices").fetchone()
            lines = db.execute("SELECT COUNT(*) FROM invoice_lines WHERE invoice_id = ?", (invoice_id,)).fetchone()[0]
            taken = sorted(s for (s,) in db.execute("SELECT started_at FROM time_entries WHERE invoice_id = ?",
                                                    (invoice_id,)))
        self.assertEqual(lines, 500)
        self.assertEqual(taken, sorted(starts)[:500])

    def test_backspace_deletes_the_selected_entry_with_an_undoable_toast(self):
        self.app = app = self.start()
        day = (datetime.datetime.now() - datetime.timedelta(hours=5)).date() - datetime.timedelta(days=2)
        entry = app.invoke("create_time_entry", {"entry": {
            "startedAt": local_ms(day, 10), "endedAt": local_ms(day, 11.5), "description": "Design review",
            "review": True}})
        entries = lambda: [e["id"] for e in app.invoke("list_time_entries", {
            "startMs": local_ms(day, 5), "endMs": local_ms(day, 29) - 1})]
        self.button("Previous day").click()
        self.button("Previous day").click()
        self.css(f"[data-testid=day-view] button[data-entry-id='{entry['id']}']").click()
        self.css(f"[data-testid=review-panel][data-entry-id='{entry['id']}']")

        self.app.press(Keys.BACKSPACE)
        toast = self.css("[data-testid=toast]")
        wait_until(lambda: toast.text == "Deleted · Undo (Ctrl+Z)", what=f"the toast, not {toast.text!r}")
        wait_until(lambda: entries() == [], what="the entry deleted")
        wait_until(lambda: not app.driver.find_elements(By.CSS_SELECTOR, f"button[data-entry-id='{entry['id']}']"),
                   what="its block gone")
        self.app.shots("deleted-toast")

        self.app.press(Keys.CONTROL, "z")
        wait_until(lambda: entries() == [entry["id"]], what="the entry back")
        self.css(f"[data-testid=day-view] button[data-entry-id='{entry['id']}']")
