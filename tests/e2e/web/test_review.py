"""The calendar and the entry review panel on the real program over a seeded
week: drawing a session, the locked approved entry, split limits, merge, and
undo and redo through the real store."""

import datetime
import re

from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import HourlarkTestCase, wait_until
from seed_review import last_monday, local_ms, seed_week

# Where the selected block sits against its scroller's visible box (below the
# sticky head): null without a selected block.
SELECTED_BOX = """
const view = document.querySelector(arguments[0]);
const block = view.querySelector('button[data-entry-id][aria-pressed=true]');
if (!block) return null;
const v = view.getBoundingClientRect(), b = block.getBoundingClientRect();
return {id: block.dataset.entryId, above: v.top + view.firstElementChild.offsetHeight - b.top,
        below: b.bottom - v.bottom, scroll: view.scrollTop};
"""

# The entries whose blocks are wholly inside their scroller's visible box, and
# the scroll position.
SHOWN_BLOCKS = """
const view = document.querySelector(arguments[0]);
const v = view.getBoundingClientRect(), top = v.top + view.firstElementChild.offsetHeight;
const ids = [...view.querySelectorAll('button[data-entry-id]')].filter((b) => {
  const r = b.getBoundingClientRect();
  return r.top >= top - 0.5 && r.bottom <= v.bottom + 0.5;
}).map((b) => b.dataset.entryId);
return {ids, scroll: view.scrollTop};
"""

# Blocks far from the view are drawn only once it comes near them: this
# scrolls a timeline a view at a time from its top, waiting at each place
# until the drawn band (the scroller's data-drawn-from/-to, px of the lanes
# below the sticky head) covers the view, and answers the entry ids whose
# blocks were drawn. With an id (arguments[1]) it stops where that block is
# drawn; without, it scrolls back to where it was.
SCROLL_THROUGH = """
const [view, wanted, done] = [document.querySelector(arguments[0]), arguments[1], arguments[arguments.length - 1]];
const back = view.scrollTop, head = view.firstElementChild.offsetHeight, seen = new Set();
const covered = () => Number(view.dataset.drawnFrom) <= view.scrollTop - head
  && Number(view.dataset.drawnTo) >= view.scrollTop - head + view.clientHeight;
const look = (top) => {
  view.scrollTop = top;
  const settle = () => {
    if (!covered()) return requestAnimationFrame(settle);
    for (const b of view.querySelectorAll('button[data-entry-id]')) seen.add(b.dataset.entryId);
    if (wanted !== null && seen.has(wanted)) return done([...seen]);
    if (view.scrollTop + view.clientHeight < view.scrollHeight - 1) return look(view.scrollTop + view.clientHeight - head);
    if (wanted === null) view.scrollTop = back;
    done([...seen]);
  };
  requestAnimationFrame(settle);
};
look(0);
"""

# Whether the empty-state text is wholly inside the visible box of its scroller,
# after scrolling that to the given share of its height (0 top, 1 end).
EMPTY_TEXT_SHOWN = """
const view = document.querySelector(arguments[0]);
const text = view.querySelector('[data-testid=timeline-empty] > div');
if (!text) return null;
view.scrollTop = arguments[1] * (view.scrollHeight - view.clientHeight);
const v = view.getBoundingClientRect(), t = text.getBoundingClientRect();
return t.height > 0 && t.top >= v.top + view.firstElementChild.offsetHeight - 0.5 && t.bottom <= v.bottom + 0.5;
"""

LANE_POINTS = """
const [from, to] = arguments;
const lane = document.querySelector('[data-testid=entry-lane]');
const r = lane.getBoundingClientRect();
const start = Number(lane.dataset.dayStart), hh = Number(lane.dataset.hourHeight);
const y = (t) => r.top + (t - start) / 3600000 * hh;
return [Math.round(r.left + r.width / 2), y(from), y(to)];
"""


class ReviewScreensTest(HourlarkTestCase):
    def css(self, selector):
        return self.app.driver.find_elements(By.CSS_SELECTOR, selector)

    def one(self, selector):
        return wait_until(lambda: (self.css(selector) or [None])[0], what=selector)

    def button(self, text):
        xpath = f"//button[starts-with(normalize-space(.), '{text}')]"
        return wait_until(lambda: (self.app.driver.find_elements(By.XPATH, xpath) or [None])[0], what=text)

    def entries_on(self, day):
        return self.app.invoke("list_time_entries", {"startMs": local_ms(day, 5), "endMs": local_ms(day, 29) - 1})

    def drag(self, day, start, end):
        x, y0, y1 = self.app.driver.execute_script(LANE_POINTS, local_ms(day, start), local_ms(day, end))
        actions = ActionBuilder(self.app.driver)
        actions.pointer_action.move_to_location(x, int(y0)).pointer_down()
        actions.pointer_action.move_to_location(x, int((y0 + y1) / 2)).move_to_location(x, int(y1)).pointer_up()
        actions.perform()

    def panel_times(self):
        return [self.one(f"input[aria-label='{n}']").get_attribute("value") for n in ("Start time", "End time")]

    def scroll_through(self, view, wanted=None):
        return self.app.driver.execute_async_script(SCROLL_THROUGH, view, wanted)

    def walk_with_j(self, view, ids):
        """Presses J once per id; each press selects that entry (None: any
        other) and keeps its block in view, without scrolling when it was in
        view already."""
        for want in ids:
            before = self.app.driver.execute_script(SELECTED_BOX, view)
            shown = self.app.driver.execute_script(SHOWN_BLOCKS, view)
            self.app.press("j")
            box = wait_until(lambda: (lambda b: b if b and b["id"] != (before or {}).get("id") else None)(
                self.app.driver.execute_script(SELECTED_BOX, view)), what="the next selected block")
            if want is not None:
                self.assertEqual(box["id"], want)
            self.assertLessEqual(box["above"], 0.5, box)
            self.assertLessEqual(box["below"], 0.5, box)
            if box["id"] in shown["ids"]:
                self.assertEqual(box["scroll"], shown["scroll"], "scrolled although the block was in view")

    def test_timelines_keep_the_empty_text_and_the_selected_block_in_view(self):
        self.app = app = self.start()
        now = datetime.datetime.now()
        day = (now - datetime.timedelta(hours=5)).date() - datetime.timedelta(days=2)
        self.one("button[aria-label='Previous day']").click()
        self.one("button[aria-label='Previous day']").click()

        # An empty day's text follows the view down to the evening and back.
        for share in (1, 0.5, 0, 1):
            wait_until(lambda: self.app.driver.execute_script(EMPTY_TEXT_SHOWN, "[data-testid=day-view]", share),
                       what=f"the empty text in view at {share:.0%} down")
        self.app.shots("calendar-empty-day-evening")

        # Every two hours from 06:00 to 04:00 of the next morning: more than a
        # view holds; the first one long, with a title of several lines.
        long_title = "Quarterly planning with the design team about the new onboarding flow and its copy"
        made = [app.invoke("create_time_entry", {"entry": {
            "startedAt": local_ms(day, h), "endedAt": local_ms(day, h + (1.75 if h == 6 else 0.75)),
            "description": long_title if h == 6 else f"Session at {h % 24:02d}:00", "review": True}})
            for h in range(6, 29, 2)]
        ids = [e["id"] for e in made]
        # Categories and a project on most of them, for chips that wrap in the pictures.
        categories = {c["name"]: c["id"] for c in app.invoke("list_categories")}
        project = app.invoke("create_project", {"project": {"name": "Atlas onboarding redesign", "color": "#707bf0"}})["id"]
        for i, entry_id in enumerate(ids[:9]):
            patch = {"categoryId": categories[("Design", "Meetings", "Writing")[i % 3]]}
            if i % 2 == 0:
                patch["projectId"] = project
            app.invoke("update_time_entry", {"id": entry_id, "patch": patch})
        wait_until(lambda: sorted(self.scroll_through("[data-testid=day-view]")) == sorted(ids), what="the day's blocks")

        # A tall block wraps its title onto more lines; a short one keeps one.
        title_lines = ("const t = document.querySelector(`[data-testid=day-view] button[data-entry-id='${arguments[0]}'] [data-lines]`);"
                       "return t.getBoundingClientRect().height / parseFloat(getComputedStyle(t).lineHeight);")
        self.scroll_through("[data-testid=day-view]", ids[0])
        self.assertGreaterEqual(round(app.driver.execute_script(title_lines, ids[0])), 2)
        self.scroll_through("[data-testid=day-view]", ids[1])
        self.assertEqual(round(app.driver.execute_script(title_lines, ids[1])), 1)
        self.walk_with_j("[data-testid=day-view]", ids + ids[:2])
        self.app.shots("calendar-day-walked")

        self.button("Week").click()
        wait_until(lambda: set(ids) <= set(self.scroll_through("[data-testid=week-view]")), what="the week's blocks")
        self.walk_with_j("[data-testid=week-view]", [None] * (len(ids) + 2))
        self.app.shots("calendar-week-walked")

    def test_clock_times_follow_the_locale_and_time_fields_keep_hh_mm(self):
        # The engine may set the day period off with a narrow no-break space.
        plain = lambda text: re.sub(r"\s", " ", text)
        day = (datetime.datetime.now() - datetime.timedelta(hours=5)).date() - datetime.timedelta(days=2)
        # A C session reads as US English; a British one has a 24-hour clock.
        # The time fields and the split hint read HH:MM under both.
        cases = (("C.UTF-8", "9:05 AM–2:30 PM", ("9 AM", "2 PM"), "9:05 AM–12:00 PM"),
                 ("en_GB.UTF-8", "09:05–14:30", ("09", "14"), "09:05–12:00"))
        entry = None
        for language, span, hours, first_part in cases:
            with self.subTest(language=language):
                self.home.env["LANG"] = self.home.env["LC_ALL"] = language
                self.app = app = self.start()
                try:
                    if entry is None:
                        entry = app.invoke("create_time_entry", {"entry": {
                            "startedAt": local_ms(day, 9 + 5 / 60), "endedAt": local_ms(day, 14.5),
                            "description": "Clock check", "review": True}})
                    self.one("button[aria-label='Previous day']").click()
                    self.one("button[aria-label='Previous day']").click()
                    block = self.one(f"[data-testid=day-view] button[data-entry-id='{entry['id']}']")
                    name = lambda: plain(block.get_attribute("aria-label"))
                    wait_until(lambda: span in name(), what=f"{span} on the block, not {name()!r}")
                    labels = app.driver.execute_script(
                        "return [...document.querySelectorAll('[data-testid=day-view] span')].map((s) => s.textContent)")
                    for hour in hours:
                        self.assertIn(hour, [plain(t) for t in labels])

                    block.click()
                    wait_until(lambda: self.panel_times() == ["09:05", "14:30"], what="the panel's HH:MM times")
                    self.app.shots(f"clock-day-{language}")

                    self.button("Split").click()
                    self.one("[role=slider][aria-label^='Split here']").send_keys(Keys.ENTER)
                    field = self.one("[role=dialog] #split-at")
                    field.send_keys(Keys.CONTROL, "a")
                    field.send_keys("09:05")
                    hint = "Pick a time between 09:06 and 14:29."
                    wait_until(lambda: self.app.driver.find_elements(By.XPATH, f"//*[@role='dialog']//*[normalize-space(.)='{hint}']"),
                               what="the hint in HH:MM")
                    field.send_keys(Keys.CONTROL, "a")
                    field.send_keys("12:00")
                    dialog = self.one("[role=dialog]")
                    shown = lambda: plain(dialog.get_attribute("textContent"))
                    wait_until(lambda: first_part in shown(), what=f"{first_part} in {shown()!r}")
                    app.screenshot(f"clock-split-{language}")
                finally:
                    # One program per home at a time: the next start must not
                    # meet this one's single-instance guard.
                    self.apps.remove(app)
                    app.quit()

    def test_review_week_draw_lock_split_merge_undo(self):
        self.app = app = self.start()
        monday = last_monday()
        saturday = monday + datetime.timedelta(days=5)
        _, _, week = seed_week(app, self.home, monday)
        self.assertGreater(len(week), 20)

        # The seeded week, then one of its pending entries open for review.
        self.button("Week").click()
        self.one("button[aria-label='Previous week']").click()
        wait_until(lambda: len(self.css("[data-testid=week-view] button[data-entry-id]")) >= 20, what="the week's blocks")
        self.app.shots("calendar-week")
        pending = next(e for e in week if e["status"] == "pending" and e["categoryId"])
        self.one(f"button[data-entry-id='{pending['id']}']").click()
        self.one(f"[data-testid=review-panel][data-entry-id='{pending['id']}']")
        self.app.shots("review-panel")

        # Drawing on Saturday's empty morning, down and up, gives 10:00-10:45 open for review.
        self.one("[data-testid=review-panel] button[aria-label=Close]").click()
        day_head = self.app.driver.find_elements(By.CSS_SELECTOR, "[data-testid=week-view] .sticky button")[5]
        day_head.click()
        self.one("[data-testid=entry-lane]")
        for start, end in ((10 + 2 / 60, 10 + 44 / 60), (10 + 44 / 60, 10 + 2 / 60)):
            for e in self.entries_on(saturday):
                app.invoke("delete_time_entry", {"id": e["id"]})
            self.drag(saturday, start, end)
            made = wait_until(lambda: self.entries_on(saturday), what="the drawn entry")
            self.assertEqual([(e["startedAt"], e["endedAt"], e["description"]) for e in made],
                             [(local_ms(saturday, 10), local_ms(saturday, 10.75), "Untitled session")])
            self.one(f"[data-testid=review-panel][data-entry-id='{made[0]['id']}']")
            wait_until(lambda: self.panel_times() == ["10:00", "10:45"], what="the panel's times")
        drawn = made[0]["id"]

        # An approved entry disables every editing control.
        self.one("[data-testid=review-panel] section[aria-label=Category] button[aria-label^='1: ']").click()
        wait_until(lambda: self.button("Accept").is_enabled(), what="a category to accept with")
        self.button("Accept").click()
        wait_until(lambda: self.app.driver.find_elements(By.XPATH, "//span[normalize-space(.)='Approved ✓']"),
                   what="the approval")
        controls = ["input[aria-label='Start time']", "input[aria-label='End time']", "button[aria-label='Edit description']",
                    "input[type=checkbox]", "button[aria-label^='Clear category']", "button[aria-label='Delete category']",
                    "button[aria-label='Delete time entry']"]
        for selector in controls:
            self.assertFalse(self.one(f"[data-testid=review-panel] {selector}").is_enabled(), selector)
        self.assertFalse(self.button("Split").is_enabled())
        self.button("Unapprove").click()
        wait_until(lambda: self.button("Split").is_enabled(), what="the entry to unlock")

        # The split dialog refuses points within a minute of either end, then selects the first part.
        self.button("Split").click()
        self.one("[role=slider][aria-label^='Split here']").send_keys(Keys.ENTER)
        field = self.one("[role=dialog] #split-at")
        submit = self.one("[role=dialog] button[type=submit]")
        for text in ("10:00", "10:45", "10:46"):
            field.send_keys(Keys.CONTROL, "a")
            field.send_keys(text)
            self.assertFalse(submit.is_enabled(), text)
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("10:20")
        self.assertTrue(submit.is_enabled())
        submit.click()
        wait_until(lambda: len(self.entries_on(saturday)) == 2, what="the split")
        wait_until(lambda: self.panel_times() == ["10:00", "10:20"], what="the first part in the panel")
        self.one(f"[data-testid=review-panel][data-entry-id='{drawn}']")

        # Merge, then undo and redo it through the real store.
        self.button("Merge").click()
        wait_until(lambda: len(self.entries_on(saturday)) == 1, what="the merge")
        merged = [(e["startedAt"], e["endedAt"]) for e in self.entries_on(saturday)]
        self.assertEqual(merged, [(local_ms(saturday, 10), local_ms(saturday, 10.75))])
        self.app.press(Keys.CONTROL, "z")
        wait_until(lambda: len(self.entries_on(saturday)) == 2, what="the undone merge")
        self.assertTrue(self.one("[data-testid=toast]").text.startswith("Undid"))
        self.app.press(Keys.CONTROL, Keys.SHIFT, "z")
        wait_until(lambda: [(e["startedAt"], e["endedAt"]) for e in self.entries_on(saturday)] == merged,
                   what="the redone merge")
        app.screenshot("calendar-day")
