"""The program's windows under a real window manager (openbox on the run's
Xvfb display), as a user meets them: the reminder card fully on screen and
the window its size, one title bar, the window's icon and class, closing with and without a status area,
and a page whose web process dies coming back on its route."""

import os
import signal
import subprocess

import harness
from harness import HourlarkTestCase, wait_until
from test_panels import StatusItem, geometry

SCREEN_W, SCREEN_H = 1600, 1000
MARGIN = 12


def xprop(window, name):
    return subprocess.run(["xprop", "-id", window, name], capture_output=True, text=True).stdout.strip()


def root_prop(name):
    return subprocess.run(["xprop", "-root", name], capture_output=True, text=True).stdout.strip()


def wm_state(window):
    return xprop(window, "_NET_WM_STATE")


class WindowManagerTestCase(HourlarkTestCase):
    """openbox manages the display for every test of the class."""

    @classmethod
    def setUpClass(cls):
        cls.wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: "window id" in root_prop("_NET_SUPPORTING_WM_CHECK"), what="openbox")

    @classmethod
    def tearDownClass(cls):
        cls.wm.terminate()
        cls.wm.wait(10)

    def main_window(self):
        return wait_until(lambda: harness.mapped_windows(), what="the main window")[0]


class ReminderUnderWindowManagerTest(WindowManagerTestCase):
    def test_reminder_card_is_the_window_and_stays_on_screen_in_every_placement(self):
        app = self.start()
        self.assertEqual(app.invoke("start_break")["phase"], "onBreak")
        panel = wait_until(lambda: harness.mapped_windows("Hourlark reminder"), what="the reminder")[0]
        settings = app.invoke("get_settings")
        corners = {
            "topLeft": lambda w, h: (MARGIN, MARGIN),
            "topRight": lambda w, h: (SCREEN_W - w - MARGIN, MARGIN),
            "topCenter": lambda w, h: ((SCREEN_W - w) // 2, MARGIN),
            "bottomLeft": lambda w, h: (MARGIN, SCREEN_H - h - MARGIN),
            "bottomRight": lambda w, h: (SCREEN_W - w - MARGIN, SCREEN_H - h - MARGIN),
        }
        for placement, corner in corners.items():
            with self.subTest(placement):
                app.invoke("update_settings", {"settings": dict(settings, notificationPlacement=placement)})

                def placed():
                    x, y, w, h = geometry(panel)
                    # The break tile is 280 wide and far less tall than the
                    # reminder card the window was first made for.
                    return w == 280 and h < 200 and abs(x - corner(w, h)[0]) <= 1 and abs(y - corner(w, h)[1]) <= 1
                wait_until(placed, what=f"the card's size at {placement}, not {geometry(panel)}")


class MainWindowUnderWindowManagerTest(WindowManagerTestCase):
    def test_one_title_bar_the_icon_and_the_class(self):
        app = self.start()
        window = self.main_window()
        # The window manager draws no frame of its own around the page.
        wait_until(lambda: "_NET_FRAME_EXTENTS(CARDINAL) = 0, 0, 0, 0" in xprop(window, "_NET_FRAME_EXTENTS"),
                   what=f"no frame, not {xprop(window, '_NET_FRAME_EXTENTS')}")
        self.assertIn('"com.tamblewick.hourlark", "com.tamblewick.hourlark"', xprop(window, "WM_CLASS"))
        self.assertIn("_NET_WM_ICON(CARDINAL) = ", xprop(window, "_NET_WM_ICON"))
        bar = app.driver.find_element("css selector", "[data-testid=title-bar]")
        self.assertTrue(bar.find_elements("css selector", "button[aria-label=Maximize]"))
        app.screenshot("title-bar")

        # The page's button maximizes the window.
        app.driver.execute_script("arguments[0].click()", bar.find_element("css selector", "button[aria-label=Maximize]"))
        wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in wm_state(window), what="a maximized window")

    def test_closing_minimizes_without_a_status_area_and_hides_with_one(self):
        app = self.start()
        window = self.main_window()
        open_settings(app)
        wait_until(lambda: "no system tray" in app.driver.execute_script("return document.body.innerText"),
                   what="the reason the status item is not shown")
        app.screenshot("settings-no-status-area")

        press_close(app)
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in wm_state(window), what="a minimized window")
        subprocess.run(["xdotool", "windowactivate", window])
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in wm_state(window), what="the window back")

        self.start_status_watcher()
        wait_until(lambda: app.invoke("status_area")["hostPresent"], what="the status area")
        press_close(app)
        wait_until(lambda: window not in harness.mapped_windows(), what="the window hidden")


def open_settings(app):
    app.driver.execute_script("window.dispatchEvent(new KeyboardEvent('keydown', {key: ',', ctrlKey: true}))")
    wait_until(lambda: app.driver.find_elements("css selector", "main[data-route=settings]"),
               what="the settings screen")


def press_close(app):
    """The title bar's close button, pressed from the page: a driver's own
    click waits for a frame that a window being minimized never draws."""
    app.driver.execute_script("document.querySelector('[data-testid=title-bar] button[aria-label=Close]').click()")


class PulseUnderWindowManagerTest(WindowManagerTestCase):
    def test_pulse_panel_is_the_size_of_its_content_after_growing_and_shrinking(self):
        registrations = self.start_status_watcher()
        app = self.start()
        self.main_window()
        wait_until(lambda: registrations, what="the status item to register")
        _, sender, service = registrations[-1]
        item = StatusItem(sender, service)
        wait_until(lambda: ("Show pulse", True) in item.labels(), what="the status menu")
        item.click("Show pulse")
        pulse = wait_until(lambda: [w for w in harness.mapped_windows() if geometry(w)[2] == 320],
                           what="the pulse panel")[0]

        # The page reports the height its content needs through the command
        # the test uses too; its own report after loading may come between
        # two of the test's, so the test reports until its height holds.
        def holds(height):
            app.invoke("resize_pulse_panel", {"height": height})
            return geometry(pulse)[3] == height
        for height in (460, 240, 380):
            wait_until(lambda: holds(height), what=f"the panel {height} px high")
            self.assertEqual(geometry(pulse)[2], 320)


class PageRecoveryTest(WindowManagerTestCase):
    def test_a_page_whose_web_process_dies_is_reloaded_by_a_new_one(self):
        app = self.start()
        open_settings(app)
        pid = app.program_pid()

        def web_processes():
            return set(subprocess.run(["pgrep", "-P", str(pid), "WebKitWebProces"], capture_output=True,
                                      text=True).stdout.split())
        old = web_processes()
        self.assertTrue(old, "no web process under the program")
        for p in old:
            os.kill(int(p), signal.SIGKILL)
        # The page comes back in a web process of its own (its route is kept
        # in the address, which the interface's tests check); the log counts
        # the stop.
        wait_until(lambda: web_processes() - old, what="a new web process for the reloaded page")
        log = os.path.join(harness.ARTIFACTS, f"{app.test_name}.driver.log")
        wait_until(lambda: "the main window's page stopped (crashed); 1 time(s) since start" in open(log).read(),
                   what="the stop in the log")
        self.assertEqual(subprocess.run(["kill", "-0", str(pid)]).returncode, 0, "the program runs on")
