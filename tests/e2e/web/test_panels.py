"""The status item's menu as the desktop's status area reads it over D-Bus,
the pulse panel it opens, and the reminder panel the break machinery shows.

The display is Xvfb's single 1600 x 1000 screen without a window manager, so
a window's position is exactly where the program put it."""

import os
import subprocess

from gi.repository import Gio, GLib

import harness
from harness import HourlarkTestCase, wait_until

SCREEN_W, SCREEN_H = 1600, 1000
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


def windows(title):
    return harness.mapped_windows(title)


def geometry(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True,
                         text=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


class StatusItem:
    """The item that the program registered with the fake watcher, read the
    way a desktop's status area reads it."""

    def __init__(self, sender, service):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.sender = sender
        self.path = service if service.startswith("/") else "/StatusNotifierItem"

    def call(self, path, iface, method, args, reply):
        return self.bus.call_sync(self.sender, path, iface, method, args, GLib.VariantType(reply),
                                  Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def prop(self, name):
        return self.call(self.path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (ITEM, name)),
                         "(v)")[0]

    def menu(self):
        """[(id, label, enabled)] of the top level; separators as (id, "", True)."""
        _, layout = self.call(self.prop("Menu"), MENU, "GetLayout", GLib.Variant("(iias)", (0, -1, [])),
                              "(u(ia{sv}av))")
        items = []
        for child in layout[2]:
            item_id, props, _ = child
            if not props.get("visible", True):
                continue
            label = "" if props.get("type") == "separator" else props.get("label", "")
            items.append((item_id, label, props.get("enabled", True)))
        return items

    def labels(self):
        return [(label, enabled) for _, label, enabled in self.menu()]

    def click(self, label):
        item_id = next(i for i, text, _ in self.menu() if text == label)
        self.call(self.prop("Menu"), MENU, "Event",
                  GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0)), "()")


class PanelsTest(HourlarkTestCase):
    def test_status_menu_over_dbus_drives_the_stopwatches_and_the_pulse_panel(self):
        registrations = self.start_status_watcher()
        app = self.start()
        long_label = "Quarterly planning with the whole team!"  # 39 characters
        for label in (long_label, "Email", "Reading"):
            app.invoke("create_timer", {"label": label})
        timers = {t["label"]: t["id"] for t in app.invoke("list_timers")}
        app.invoke("start_timer", {"id": timers[long_label]})

        wait_until(lambda: registrations, what="the status item to register")
        _, sender, service = registrations[-1]
        item = StatusItem(sender, service)
        menu = [("Show pulse", True), ("Pause " + long_label[:32] + "…", True), ("", True),
                ("Open Hourlark", True), ("Quit Hourlark", True)]
        wait_until(lambda: item.labels() == menu, what=f"the menu {menu}, not {item.labels()}")
        self.assertEqual(item.prop("Title"), "Hourlark — 1 running, 2 paused")
        # The icon is a file in the folder the item names.
        icon = os.path.join(item.prop("IconThemePath"), item.prop("IconName") + ".svg")
        with open(icon) as f:
            self.assertIn('width="44" height="44"', f.read())

        # "Show pulse" opens the panel under the top right corner; it appears
        # once its page has reported the height it needs.
        item.click("Show pulse")

        def pulse_shown():
            # The click reaches the program on its own path: report until
            # the window it created takes the report.
            app.invoke("resize_pulse_panel", {"height": 300})
            return [w for w in windows("Hourlark") if geometry(w)[2] == 320]
        pulse = wait_until(pulse_shown, what="the pulse panel")[0]
        x, y, width, _ = geometry(pulse)
        self.assertEqual((x, y, width), (SCREEN_W - 320 - 8, 24 + 6, 320))
        # The panel's own page reports its height once its data has loaded, which
        # under load can come after this report: report until the height holds.
        def taller():
            app.invoke("resize_pulse_panel", {"height": 420})
            return geometry(pulse)[3] == 420
        wait_until(taller, what="the new height")
        self.assertEqual(geometry(pulse)[:3], (SCREEN_W - 320 - 8, 30, 320))
        # The driver sees the panel's own view, which shows the interface as
        # the pulse panel.
        main = app.driver.current_window_handle
        others = [h for h in app.driver.window_handles if h != main]
        self.assertEqual(len(others), 1)
        app.driver.switch_to.window(others[0])
        self.assertEqual(app.driver.execute_script("return window.__hourlark.label"), "pulse")
        app.driver.switch_to.window(main)

        app.invoke("hide_pulse_panel")
        wait_until(lambda: pulse not in windows("Hourlark"), what="the panel to hide")
        # The readings that replace each other (the activity of the second,
        # the energy summary) reach the shown window only: the hidden panel's
        # page is not woken for them, and has the latest of each once shown.
        readings = ("activity-tick", "energy-changed")
        count_readings = ("window.__heard = {};"
                          "for (const e of arguments[0])"
                          "  window.__hourlark.listen(e, () => { window.__heard[e] = (window.__heard[e] || 0) + 1; });")
        heard = lambda: [app.driver.execute_script("return window.__heard[arguments[0]] || 0", e) for e in readings]
        app.driver.switch_to.window(others[0])
        app.driver.execute_script(count_readings, list(readings))
        app.driver.switch_to.window(main)
        app.driver.execute_script(count_readings, list(readings))
        app.invoke("reset_energy_history")  # sends a new energy summary
        # Once a second while one of our windows has the focus, else every
        # 30 s: whichever holds on a busy display, two readings come in time.
        wait_until(lambda: min(heard()) >= 1 and heard()[0] >= 2, timeout=120,
                   what="readings in the shown window")
        app.driver.switch_to.window(others[0])
        self.assertEqual(heard(), [0, 0])
        app.driver.switch_to.window(main)
        item.click("Show pulse")  # the height is known: it shows at once
        wait_until(lambda: pulse in windows("Hourlark"), what="the panel to show again")
        app.driver.switch_to.window(others[0])
        wait_until(lambda: min(heard()) >= 1, what="the latest readings in the panel")
        app.driver.switch_to.window(main)
        item.click("Show pulse")  # open: the same item closes it
        wait_until(lambda: pulse not in windows("Hourlark"), what="the panel to close")
        app.screenshot("menu-and-pulse")

        # The pause item pauses through the same path as the command does.
        item.click("Pause " + long_label[:32] + "…")
        wait_until(lambda: all(t["startedAt"] is None for t in app.invoke("list_timers")), what="the pause")
        wait_until(lambda: item.labels()[1] == ("Nothing running", False), what="the menu to follow")
        wait_until(lambda: item.prop("Title") == "Hourlark — nothing running, 3 paused", what="the title")
        self.assertIn("idle", item.prop("IconName"))

        pid = app.program_pid()
        item.click("Quit Hourlark")
        wait_until(lambda: not os.path.exists(f"/proc/{pid}") or
                   open(f"/proc/{pid}/stat").read().split()[2] == "Z", what="the program to end")

    def test_reminder_panel_appears_where_the_setting_says_without_the_focus(self):
        app = self.start()
        focused = app.driver.execute_script("return document.hasFocus()")
        self.assertEqual(app.invoke("start_break")["phase"], "onBreak")
        # Created hidden; the page's size report places and shows it.
        def reminder_shown():
            app.invoke("resize_reminder_panel", {"width": 360, "height": 200})
            return windows("Hourlark reminder")
        panel = wait_until(reminder_shown, what="the reminder panel")[0]

        def placed_bottom_right():
            x, y, w, h = geometry(panel)
            return (x, y) == (SCREEN_W - w - 12, SCREEN_H - h - 12)
        wait_until(placed_bottom_right, what=f"the bottom right corner, not {geometry(panel)}")
        # Showing the panel took the focus from nobody.
        self.assertEqual(app.driver.execute_script("return document.hasFocus()"), focused)

        settings = app.invoke("get_settings")
        app.invoke("update_settings", {"settings": dict(settings, notificationPlacement="topLeft")})
        wait_until(lambda: geometry(panel)[:2] == (12, 12), what=f"the top left corner, not {geometry(panel)}")

        # Addresses open only for the schemes a browser or mail program takes.
        refused = app.invoke_raw("open_external", {"target": "file:///etc/passwd"})
        self.assertFalse(refused["ok"])
        self.assertIn("can be opened", refused["error"])
