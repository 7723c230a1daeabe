"""Capture that cannot read the desktop, as a user meets it: a Wayland
session where no compositor answers (the windows themselves still open on
the test's X display). Nothing is recorded, and every place that shows the
capture state says it is unavailable and why: the status pill, the pulse
panel, the status item's title, `kelo status` and the settings screen's
window capture row."""

import json

from harness import HourlarkTestCase, wait_until
from test_panels import StatusItem
from test_webui import ROOT_THEME, choose, open_settings

UNKNOWN_COMPOSITOR = {"XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": "hourlark-e2e-no-compositor",
                      "GDK_BACKEND": "x11"}


def text_of(app, selector):
    return app.driver.execute_script(
        "return [...document.querySelectorAll(arguments[0])].map((n) => n.getAttribute('aria-label') || "
        "n.textContent).join(' | ')", selector)


class CaptureStateTest(HourlarkTestCase):
    def test_capture_that_cannot_read_the_desktop_says_so_everywhere(self):
        self.home.env.update(UNKNOWN_COMPOSITOR)
        registrations = self.start_status_watcher()
        app = self.start()

        pill = wait_until(lambda: "Capture unavailable: " in text_of(app, "[role=status]") and
                          text_of(app, "[role=status]"), what="the status pill to say capture is unavailable")
        self.assertNotIn("Tracking", pill)
        app.screenshot("capture-unavailable-main")

        wait_until(lambda: registrations, what="the status item to register")
        _, sender, service = registrations[-1]
        item = StatusItem(sender, service)
        wait_until(lambda: item.prop("Title").startswith("Hourlark — capture unavailable: "),
                   what=f"the status item's title, not {item.prop('Title')!r}")

        status = self.kelo("status")
        self.assertEqual(status.returncode, 0, status.stderr)
        self.assertIn("is running, capture unavailable: ", status.stdout)
        data = json.loads(self.kelo("--json", "status").stdout)["data"]["activity"]
        self.assertTrue(data["captureProblem"].startswith("capture unavailable: "), data)
        self.assertIsNone(data["captureSource"])

        # The pulse panel's live line.
        main = app.driver.current_window_handle
        item.click("Show pulse")

        def pulse_handle():
            app.invoke("resize_pulse_panel", {"height": 300})
            others = [h for h in app.driver.window_handles if h != main]
            return others and others[0]
        app.driver.switch_to.window(wait_until(pulse_handle, what="the pulse panel"))
        wait_until(lambda: "Capture unavailable" in app.driver.execute_script("return document.body.innerText"),
                   what="the pulse panel to say capture is unavailable")
        app.screenshot("pulse-unavailable")
        app.driver.switch_to.window(main)
        app.invoke("hide_pulse_panel")

        # The settings screen's row names the reason instead of a source.
        open_settings(app)
        # The smallest element that holds the whole row: its name, reason and state.
        rows = wait_until(lambda: app.driver.execute_script(
            "return [...document.querySelectorAll('[data-screen=settings] *')]"
            ".filter((n) => n.textContent.startsWith('Window capture') && n.textContent.includes('Not granted'))"
            ".map((n) => n.textContent).sort((a, b) => a.length - b.length)"), what="the window capture row")
        self.assertIn("Capture unavailable: ", rows[0])
        for theme in ("Dark", "Light"):
            choose(app, "Theme", theme)
            wait_until(lambda: app.driver.execute_script(ROOT_THEME) == theme.lower(), what=theme)
            app.driver.execute_script(
                "const r = [...document.querySelectorAll('[data-screen=settings] *')]"
                ".find((n) => n.textContent.startsWith('Window capture')); r && r.scrollIntoView()")
            app.screenshot(f"capture-unavailable-settings-{theme.lower()}")

        with self.home.db() as db:
            self.assertEqual(db.execute("SELECT count(*) FROM segments").fetchone()[0], 0,
                             "nothing is recorded that was not observed")
