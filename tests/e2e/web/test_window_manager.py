"""The program's windows under a real window manager (openbox on the run's
Xvfb display), alone and with a compositor beside it (picom: the display is
composited and windows may be transparent), as a user meets them: the
reminder card fully on screen and the window its size (transparent around the
card where composited), the pulse panel its content's size, one title bar
that moves the window when dragged and maximizes it on a double click, the
window's icon and class, closing with and without a status area, pictures of
the three windows in both themes, and a page whose web process dies coming
back on its route."""

import ctypes
import os
import signal
import subprocess
import time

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


def cardinals(window, name):
    """A CARDINAL list property of the window, empty when it is not set."""
    out = xprop(window, name)
    return [int(v) for v in out.split("=", 1)[1].split(",")] if "=" in out else []


def depth(window):
    out = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    return int(out.split("Depth:", 1)[1].split()[0])


class Display:
    """A connection of the test's own to the display, for what no command-line
    tool says: whether a compositor owns the screen's compositing selection,
    and whether some client holds the keyboard (the window manager does while
    it moves a window)."""

    GRAB_ALREADY_GRABBED = 1
    GRAB_MODE_ASYNC = 1

    def __init__(self):
        x = self.x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetSelectionOwner.restype = ctypes.c_ulong
        x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XGrabKeyboard.restype = ctypes.c_int
        x.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_ulong]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A busy server may turn a new connection away for a moment.
        self.display = wait_until(lambda: x.XOpenDisplay(None), what="a connection to the display")
        self.root = x.XDefaultRootWindow(self.display)

    def close(self):
        self.x.XCloseDisplay(self.display)

    def composited(self):
        atom = self.x.XInternAtom(self.display, b"_NET_WM_CM_S0", 0)
        return self.x.XGetSelectionOwner(self.display, atom) != 0

    def keyboard_grabbed(self):
        # A grab stamped later than the server's time never takes effect: the
        # server answers "already grabbed" when someone holds the keyboard and
        # "invalid time" otherwise, so asking never gets in the window
        # manager's way.
        later = 0x7FFFFFFF
        r = self.x.XGrabKeyboard(self.display, self.root, 0, self.GRAB_MODE_ASYNC, self.GRAB_MODE_ASYNC, later)
        return r == self.GRAB_ALREADY_GRABBED


class WindowManagerTestCase(HourlarkTestCase):
    """openbox manages the display for every test of the class; with
    `composited`, picom composites it."""

    composited = False

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.helpers = [subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)]
        wait_until(lambda: "window id" in root_prop("_NET_SUPPORTING_WM_CHECK"), what="openbox")
        if cls.composited:
            # Drawn with XRender: Xvfb has no GL.
            cls.helpers.append(subprocess.Popen(["picom", "--config", "/dev/null", "--backend", "xrender"],
                                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_until(cls.display.composited, what="the compositor")

    @classmethod
    def tearDownClass(cls):
        for helper in reversed(cls.helpers):
            helper.terminate()
            helper.wait(10)
        wait_until(lambda: not cls.display.composited(), what="the compositor to end")
        cls.display.close()

    def main_window(self):
        return wait_until(lambda: harness.mapped_windows(), what="the main window")[0]


def under_each_setup(checks):
    """The class's checks under openbox alone and under openbox with the
    compositor, as two test classes of this module."""
    for name, composited in (("Openbox", False), ("Composited", True)):
        test_class = type(f"{checks.__name__}Under{name}", (checks, WindowManagerTestCase),
                          {"composited": composited, "__module__": __name__})
        globals()[test_class.__name__] = test_class
    return checks


def shoot(name, window, margin=24):
    """The screen around the window as the user sees it (the compositor's
    picture where one runs), saved under the artifacts folder."""
    x, y, w, h = geometry(window)
    left, top = max(0, x - margin), max(0, y - margin)
    path = os.path.join(harness.ARTIFACTS, f"{name}.png")
    subprocess.run(["import", "-window", "root", "-crop",
                    f"{min(w + 2 * margin, SCREEN_W - left)}x{min(h + 2 * margin, SCREEN_H - top)}+{left}+{top}",
                    "+repage", path], check=True)
    return path


def screen_pixels(points):
    """The colours of these screen points, as ImageMagick names them."""
    path = os.path.join(harness.ARTIFACTS, "pixels.png")
    subprocess.run(["import", "-window", "root", path], check=True)
    return [subprocess.run(["convert", path, "-format", f"%[pixel:p{{{x},{y}}}]", "info:"], capture_output=True,
                           text=True, check=True).stdout for x, y in points]


def settled_shot(name, window):
    """A picture taken once two in a row nearly agree (a ticking clock or a
    pulsing dot may differ): the page has drawn what its last change asked
    for."""
    previous = os.path.join(harness.ARTIFACTS, f"{name}.previous.png")

    def same():
        path = shoot(name, window)
        differ = None
        if os.path.exists(previous):
            r = subprocess.run(["compare", "-metric", "AE", path, previous, "null:"], capture_output=True, text=True)
            x, y, w, h = geometry(window)
            differ = float(r.stderr.split()[0]) if r.returncode in (0, 1) else None
        os.replace(path, previous)
        return differ is not None and differ < 0.02 * w * h
    wait_until(same, what=f"a settled picture of {name}")
    os.replace(previous, os.path.join(harness.ARTIFACTS, f"{name}.png"))


def set_theme(app, theme):
    settings = app.invoke("get_settings")
    app.invoke("update_settings", {"settings": dict(settings, theme=theme)})
    wait_until(lambda: app.driver.execute_script("return document.documentElement.dataset.theme") == theme,
               what=f"the {theme} theme")


def shots_in_both_themes(test, app, name, window):
    setup = "composited" if test.composited else "openbox"
    for theme in ("light", "dark"):
        set_theme(app, theme)
        settled_shot(f"{setup}-{name}-{theme}", window)


@under_each_setup
class ReminderChecks:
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

        # Where a compositor runs, the window has an alpha channel and the
        # desktop shows through around the card's rounded corners; without
        # one the window is plain and the card fills it.
        self.assertEqual(depth(panel), 32 if self.composited else 24)
        shots_in_both_themes(self, app, "reminder", panel)
        x, y, w, h = geometry(panel)
        corners_of_card = [(x, y), (x + w - 1, y), (x, y + h - 1), (x + w - 1, y + h - 1)]
        middle = (x + w // 2, y + h // 2)
        shown = screen_pixels([*corners_of_card, middle])
        app.invoke("end_break")
        wait_until(lambda: panel not in harness.mapped_windows("Hourlark reminder"), what="the reminder gone")
        behind = screen_pixels([*corners_of_card, middle])
        self.assertNotEqual(shown[-1], behind[-1], "the card is drawn")
        if self.composited:
            self.assertEqual(shown[:-1], behind[:-1], "the desktop shows at the card's corners")


@under_each_setup
class MainWindowChecks:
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
        shots_in_both_themes(self, app, "main-window", window)

        # The page's button maximizes the window.
        app.driver.execute_script("arguments[0].click()", bar.find_element("css selector", "button[aria-label=Maximize]"))
        wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in wm_state(window), what="a maximized window")

    def test_dragging_the_title_bar_moves_the_window_and_a_double_click_maximizes(self):
        self.start()
        window = self.main_window()

        def title_bar_point():
            # Beside the title in the middle of the bar, clear of its
            # buttons; inside the shadow GTK draws around a composited window.
            x, y, w, _ = geometry(window)
            left, _, top, _ = cardinals(window, "_GTK_FRAME_EXTENTS") or [0, 0, 0, 0]
            return x + left + (w - left) // 2, y + top + 20

        before = geometry(window)
        x, y = title_bar_point()
        xdotool("mousemove", "--sync", str(x), str(y))
        xdotool("mousedown", "1")
        xdotool("mousemove_relative", "--sync", "100", "60")
        # Past the drag threshold with the button down: the window manager
        # takes over, and holds the keyboard while it moves the window.
        wait_until(self.display.keyboard_grabbed, what="the window manager to start moving the window")
        xdotool("mousemove_relative", "--sync", "50", "40")
        wait_until(lambda: geometry(window)[:2] == (before[0] + 150, before[1] + 100),
                   what=f"the window moved by 150, 100 from {before[:2]}, not to {geometry(window)[:2]}")
        xdotool("mouseup", "1")
        wait_until(lambda: not self.display.keyboard_grabbed(), what="the move to end")
        self.assertEqual(geometry(window)[2:], before[2:], "the move keeps the size")

        # A click moves nothing: were the first click's press to start a move
        # after its release, the window would follow the pointer and the
        # second click would only end that move.
        for maximized in (True, False):
            x, y = title_bar_point()
            xdotool("mousemove", "--sync", str(x), str(y))
            xdotool("click", "--repeat", "2", "--delay", "80", "1")
            wait_until(lambda: ("_NET_WM_STATE_MAXIMIZED_VERT" in wm_state(window)) == maximized,
                       what="a maximized window" if maximized else "the window restored")
            wait_until(lambda: not self.display.keyboard_grabbed(), what="no move left going")
        self.assertEqual(geometry(window), (before[0] + 150, before[1] + 100, *before[2:]))

    def test_closing_minimizes_without_a_status_area_and_hides_with_one(self):
        app = self.start()
        window = self.main_window()
        open_settings(app)
        wait_until(lambda: "no system tray" in app.driver.execute_script("return document.body.innerText"),
                   what="the reason the status item is not shown")
        app.screenshot("settings-no-status-area")

        press_close(app)
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in wm_state(window), what="a minimized window")
        # A minimized page sleeps through the live readings (here a new
        # energy summary) and gets the latest once restored. The second
        # command's answer comes after anything sent to the page before it.
        app.driver.execute_script("window.__energy = 0;"
                                  "window.__hourlark.listen('energy-changed', () => { window.__energy += 1; });")
        app.invoke("reset_energy_history")
        app.invoke("status_area")
        self.assertEqual(app.driver.execute_script("return window.__energy"), 0)
        subprocess.run(["xdotool", "windowactivate", window])
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in wm_state(window), what="the window back")
        wait_until(lambda: app.driver.execute_script("return window.__energy") >= 1, what="the latest reading")

        self.start_status_watcher()
        wait_until(lambda: app.invoke("status_area")["hostPresent"], what="the status area")
        press_close(app)
        wait_until(lambda: window not in harness.mapped_windows(), what="the window hidden")


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def open_settings(app):
    # A key pressed before the page has mounted its shortcuts is lost: press
    # again until the screen is there.
    def opened():
        app.driver.execute_script("window.dispatchEvent(new KeyboardEvent('keydown', {key: ',', ctrlKey: true}))")
        pressed = time.monotonic()
        while time.monotonic() - pressed < 2:
            if app.driver.find_elements("css selector", "main[data-route=settings]"):
                return True
            time.sleep(0.05)
        return False
    wait_until(opened, what="the settings screen")


def press_close(app):
    """The title bar's close button, pressed from the page: a driver's own
    click waits for a frame that a window being minimized never draws."""
    app.driver.execute_script("document.querySelector('[data-testid=title-bar] button[aria-label=Close]').click()")


@under_each_setup
class PulseChecks:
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
        # Its page's first report came while it was hidden: it shows at that
        # height, not at the 360 it was made with (a fresh home's panel
        # holds less).
        self.assertLess(geometry(pulse)[3], 360)
        self.assertEqual(depth(pulse), 32 if self.composited else 24)
        shots_in_both_themes(self, app, "pulse", pulse)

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
