"""Drives the real hourlark through WebKitWebDriver.

Every test gets a fresh, private home (HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR
...) and starts the real program with `--automation`; WebKitWebDriver then
drives the program's own main window. The runner (run_tests.py) puts the whole
run under `dbus-run-session` and `xvfb-run`, so a display and a session bus
exist and belong to this run alone.

Writing a test:

    class MyScreenTest(harness.HourlarkTestCase):
        def test_something(self):
            app = self.start()               # hourlark with its window, driven
            value = app.invoke("list_timers")   # a command through the bridge
            app.driver.find_element(...)     # the page, as selenium sees it
            app.screenshot("my-screen")      # saved under the artifacts folder
"""

import json
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.webkitgtk.options import Options

HOURLARK = os.environ.get("HOURLARK_PATH", "")
KELO = os.environ.get("KELO_PATH", "")
ARTIFACTS = os.environ.get("HOURLARK_E2E_ARTIFACTS", "e2e-artifacts")
DRIVER = os.environ.get("WEBKIT_WEBDRIVER", "/usr/bin/WebKitWebDriver")

# How long a page or the program may take to answer before a test fails: a
# bound against a hang only (every wait ends as soon as its state is there),
# far above what a loaded two-core machine needs.
PAGE_TIMEOUT_S = 60

APP_ID = "com.tamblewick.hourlark"

# Answers the command's value as {ok, value} or its error as {ok: false,
# error}; raw byte answers come back as {ok, bytes: length}.
INVOKE_SCRIPT = """
const [name, args, done] = arguments;
window.__hourlark.invoke(name, args).then(
  (v) => done(v instanceof ArrayBuffer ? {ok: true, bytes: v.byteLength} : {ok: true, value: v}),
  (e) => done({ok: false, error: String(e)}));
"""


SESSION_BUS_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "session-bus.conf")


def private_session(script, argv):
    """The command and environment that run `script` again inside a session
    bus and a display of its own, marked as inside (HOURLARK_E2E_INNER=1),
    without the caller's display and bus. The bus starts no service on demand
    (session-bus.conf): an accessibility registry whose start stalled ("Failed
    to activate service 'org.a11y.atspi.Registry': timed out") once held a
    test's program for its whole run."""
    env = dict(os.environ, HOURLARK_E2E_INNER="1", NO_AT_BRIDGE="1")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    command = ["dbus-run-session", f"--config-file={SESSION_BUS_CONFIG}", "--", "xvfb-run", "-a", "-s",
               "-screen 0 1600x1000x24", "/usr/bin/python3", os.path.abspath(script), *argv]
    return command, env


def run_in_private_session(script, argv, timeout):
    """Runs the script again inside its own session bus and display; answers
    its exit code."""
    command, env = private_session(script, argv)
    return subprocess.run(command, env=env, timeout=timeout).returncode


class CommandError(Exception):
    pass


class Home:
    """A private home for one program: its data, settings and runtime dirs."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="hourlark-e2e-")
        self.env = dict(os.environ)
        for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            path = os.path.join(self.root, name.lower())
            os.makedirs(path, mode=0o700, exist_ok=True)
            self.env[name] = path
        # hourlark.home is the real HOME.
        self.env["HOME"] = os.path.join(self.root, "home")
        os.makedirs(self.env["HOME"], exist_ok=True)
        self.env["KELO_APP"] = HOURLARK
        self.env.pop("HOURLARK_E2E_INNER", None)

    @property
    def data_dir(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "hourlark")

    @property
    def database(self):
        return os.path.join(self.data_dir, "activity.db")

    @property
    def settings_file(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "hourlark", "settings.json")

    def write_settings(self, values):
        os.makedirs(os.path.dirname(self.settings_file), exist_ok=True)
        with open(self.settings_file, "w") as f:
            json.dump(values, f)

    def db(self):
        conn = sqlite3.connect(self.database, timeout=10)
        conn.execute("PRAGMA busy_timeout = 10000")
        return conn

    def remove(self, grace=5.0):
        # A web process of a program that just quit can still write its
        # shader cache here for a moment: remove again until nothing is left.
        deadline = time.monotonic() + grace
        while True:
            shutil.rmtree(self.root, ignore_errors=True)
            if not os.path.exists(self.root) or time.monotonic() >= deadline:
                return
            time.sleep(0.1)


SHOT_NUDGE_START = """
const dot = document.createElement('div');
dot.id = '__shot_nudge';
dot.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;background:#000;opacity:0.01';
document.body.appendChild(dot);
let on = false;
window.__shotNudge = setInterval(() => { on = !on; dot.style.opacity = on ? '0.02' : '0.01'; }, 100);
"""
SHOT_NUDGE_STOP = "clearInterval(window.__shotNudge); document.getElementById('__shot_nudge')?.remove();"


class DrivenApp:
    """hourlark started by WebKitWebDriver, with its main window driven."""

    def __init__(self, home, args, test_name):
        self.home = home
        self.test_name = test_name
        options = Options()
        options.binary_location = HOURLARK
        for a in ["--automation", *args]:
            options.add_argument(a)
        # The driver matches this against the name the program reports.
        options.set_capability("browserName", "hourlark")
        # The driver starts the program with the private home's environment.
        port = free_port()
        self.log = open(os.path.join(ARTIFACTS, f"{test_name}.driver.log"), "w")
        self.process = subprocess.Popen([DRIVER, f"--port={port}"], env=home.env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        url = f"http://127.0.0.1:{port}"
        wait_until(lambda: port_open(port), what="WebKitWebDriver")
        self.driver = webdriver.Remote(command_executor=url, options=options)
        self.driver.set_script_timeout(PAGE_TIMEOUT_S)
        self.wait_for_page()

    def wait_for_page(self):
        deadline = time.monotonic() + PAGE_TIMEOUT_S
        while time.monotonic() < deadline:
            try:
                if self.driver.execute_script("return document.readyState === 'complete' && !!window.__hourlark && "
                                              "(!document.getElementById('root') || document.getElementById('root').childElementCount > 0)"):
                    return
            except WebDriverException:
                pass
            time.sleep(0.05)
        raise AssertionError("the main window's page never became ready")

    def invoke_raw(self, name, args=None):
        return self.driver.execute_async_script(INVOKE_SCRIPT, name, {} if args is None else args)

    def invoke(self, name, args=None):
        r = self.invoke_raw(name, args)
        if not r["ok"]:
            raise CommandError(r["error"])
        return r.get("value", r.get("bytes"))

    def screenshot(self, name):
        path = os.path.join(ARTIFACTS, f"{self.test_name}-{name}.png")
        # What is in the page must have been painted: fonts loaded and two
        # frames drawn since (a shot right after the first render shows only
        # the window's background).
        self.driver.execute_async_script(
            "const done = arguments[0];"
            "document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => done())));")
        # The driver takes the picture at the view's next drawn frame, and a
        # page at rest draws none (nothing moves while it is idle): without
        # this the shot waits out the driver's 300-s limit. A one-pixel,
        # nearly transparent dot in the corner changes while the shot is
        # pending, so a frame comes at once; it is gone afterwards.
        self.driver.execute_script(SHOT_NUDGE_START)
        try:
            # The page itself: the driver's whole-view capture of this web
            # view shows only the fixed background layer under Xvfb.
            self.driver.find_element("css selector", "html").screenshot(path)
        finally:
            self.driver.execute_script(SHOT_NUDGE_STOP)
        return path

    def press(self, *chord):
        """A key chord sent to the page itself, with no field focused."""
        self.driver.execute_script("document.activeElement && document.activeElement.blur()")
        chain = ActionChains(self.driver)
        for k in chord[:-1]:
            chain.key_down(k)
        chain.send_keys(chord[-1])
        for k in reversed(chord[:-1]):
            chain.key_up(k)
        chain.perform()

    def set_theme(self, word):
        """Stores the theme through the program and waits until the page wears it."""
        settings = self.invoke("get_settings")
        self.invoke("update_settings", {"settings": dict(settings, theme=word)})
        wait_until(lambda: self.driver.execute_script("return document.documentElement.dataset.theme") == word,
                   what=f"the {word} theme")

    def shots(self, name):
        """A screenshot in the light theme and one in the dark."""
        for word in ("light", "dark"):
            self.set_theme(word)
            self.screenshot(f"{name}-{word}")

    def program_pid(self):
        """The hourlark process the driver started (a child of WebKitWebDriver)."""
        out = subprocess.run(["pgrep", "-P", str(self.process.pid), "-x", "hourlark"],
                             capture_output=True, text=True).stdout.split()
        return int(out[0]) if out else None

    def quit(self):
        pid = self.program_pid()
        try:
            self.driver.quit()
        except Exception:
            pass
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.log.close()
        # A driver that could not end its session (a slow machine) leaves
        # the program running, windows and all, into the next test.
        if pid is not None:
            end_process(pid)


def end_process(pid, timeout=10):
    """SIGTERM, then SIGKILL after `timeout` seconds, to a process that is
    not our child; answers once it is gone."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().split()[2] == "Z":
                    return
        except FileNotFoundError:
            return
        time.sleep(0.05)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_open(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def wait_until(predicate, timeout=PAGE_TIMEOUT_S, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def mapped_windows(title="Hourlark"):
    """Ids of the mapped top-level windows with this title on the display."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         capture_output=True, text=True).stdout.split()
    return out


class HourlarkTestCase(unittest.TestCase):
    """A fresh home per test; programs started here end with the test."""

    def setUp(self):
        os.makedirs(ARTIFACTS, exist_ok=True)
        self.home = Home()
        self.apps = []
        self.processes = []

    def tearDown(self):
        for app in self.apps:
            app.quit()
        for p in self.processes:
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
        self.home.remove()

    def start(self, *args):
        app = DrivenApp(self.home, list(args), self.id().split(".")[-1])
        self.apps.append(app)
        return app

    def spawn(self, *args, program=None):
        """Starts a program (hourlark by default) directly, without a driver."""
        p = subprocess.Popen([program or HOURLARK, *args], env=self.home.env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.processes.append(p)
        return p

    def start_status_watcher(self):
        """A fake StatusNotifierWatcher on the session bus (a desktop's
        status area); answers the list it fills with [REGISTER, sender,
        service] for every item that registers."""
        watcher = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                     "fake_status_watcher.py")],
                                   env=self.home.env, stdout=subprocess.PIPE, text=True)
        self.processes.append(watcher)
        self.assertEqual(watcher.stdout.readline().strip(), "READY")
        registrations = []
        threading.Thread(target=lambda: [registrations.append(line.split()) for line in watcher.stdout],
                         daemon=True).start()
        return registrations

    def kelo(self, *args, timeout=60):
        return subprocess.run([KELO, *args], env=self.home.env, capture_output=True, text=True, timeout=timeout)
