"""The desktop shell as a user and the web interface meet it: the main
window, the bridge and its checks, closing, second launches and kelo."""

import http.server
import os
import subprocess
import threading
import time

import harness
from harness import CommandError, HourlarkTestCase, wait_until

DRAFT = {"clientId": "missing", "billToName": "Acme", "fromName": "Me", "fromAddress": "1 Main St",
         "issueDate": "2026-01-01", "termsDays": 30, "lines": []}

# Every command of the web interface with arguments it accepts. The answer
# is a value, a refusal of the command's own, or "not available yet".

def process_ended(pid):
    """Gone or a zombie; the process may vanish while its state is read."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split()[2] == "Z"
    except OSError:
        return True


VALID_ARGS = {
    "list_timers": {}, "create_timer": {"label": "Writing"}, "start_timer": {"id": "t1"},
    "pause_timer": {"id": "t1"}, "reset_timer": {"id": "t1"}, "rename_timer": {"id": "t1", "label": "x"},
    "delete_timer": {"id": "t9"}, "start_session": {"kind": "focus"}, "stop_session": {},
    "get_settings": {}, "open_main_window": {"review": False}, "resize_pulse_panel": {"height": 300},
    "hide_pulse_panel": {}, "activity_snapshot": {"sinceMs": 0}, "set_capture_enabled": {"enabled": True},
    "set_idle_threshold": {"minutes": 5}, "mark_segment_reviewed": {"id": -1}, "list_apps": {},
    "update_app": {"id": "a"}, "break_state": {}, "start_break": {}, "end_break": {},
    "snooze_break": {"minutes": 5}, "skip_break": {}, "expand_break_reminder": {}, "extend_break": {},
    "pause_break_reminders": {}, "list_breaks": {"sinceMs": 0, "untilMs": 1},
    "resize_reminder_panel": {"width": 320, "height": 200}, "open_break_settings": {},
    "preview_break_chime": {}, "dismiss_stopwatch_reminder": {"id": "t1", "startedAt": 0},
    "undo": {"redo": False}, "list_time_entries": {"startMs": 0, "endMs": 1},
    "get_entry_detail": {"id": "missing"}, "update_time_entry": {"id": "missing", "patch": {}},
    "approve_time_entries": {"ids": []}, "unapprove_time_entries": {"ids": []},
    "reject_time_entry": {"id": "missing"}, "split_time_entry": {"id": "missing", "atMs": 5},
    "merge_time_entries": {"primaryId": "a", "secondaryId": "b"}, "delete_time_entry": {"id": "missing"},
    "delete_time_entries": {"ids": ["missing"]},
    "create_time_entry": {"entry": {"startedAt": 1000, "endedAt": 2000, "description": "Call"}},
    "rebuild_time_entries": {"startMs": 0, "endMs": 1}, "query_time_entries": {"filter": {"startMs": 0, "endMs": 1}},
    "entry_rollup": {"filter": {"startMs": 0, "endMs": 1}, "boundaries": [0, 1], "groupBy": "project"},
    "export_time_entries": {"filter": {"startMs": 0, "endMs": 1}, "format": "csv"},
    "update_time_entries": {"ids": [], "patch": {}}, "list_categories": {},
    "create_category": {"category": {"name": "Deep work", "color": "#75a4e5"}},
    "update_category": {"id": "missing", "patch": {}}, "delete_category": {"id": "missing"},
    "list_projects": {}, "create_project": {"project": {"name": "Atlas", "color": "#75a4e5"}},
    "update_project": {"id": "missing", "patch": {}}, "delete_project": {"id": "missing"},
    "project_stats": {"rangeStart": 0, "rangeEnd": 1, "monthStart": 0},
    "project_rules": {"projectId": "missing"}, "preview_project_hints": {"hints": "atlas", "sinceMs": 0},
    "discover_projects": {"sinceMs": 0}, "dismiss_project_suggestion": {"key": "k"},
    "import_projects_csv": {"text": "name\nBeacon\n"}, "list_clients": {},
    "create_client": {"client": {"name": "Acme"}}, "update_client": {"id": "missing", "patch": {}},
    "delete_client": {"id": "missing"}, "ai_status": {}, "retry_classification": {"id": "missing"},
    "resolve_rule_suggestion": {"suggestion": {"field": "project", "matchKind": "app", "pattern": "Editor",
                                               "label": "Editor", "corrections": 3}, "accept": False},
    "ai_metrics": {"days": 7}, "ai_retrain": {}, "ai_reset_learned": {"days": 7},
    "get_energy_summary": {}, "query_energy_history": {}, "reset_energy_history": {},
    "list_invoices": {}, "get_invoice": {"id": "missing"},
    "list_billable_entries": {"clientId": "missing", "startMs": 0, "endMs": 1},
    "quote_invoice": {"draft": DRAFT}, "render_invoice_preview": {"draft": DRAFT}, "save_invoice_draft": {"draft": DRAFT},
    "finalize_invoice": {"id": "missing"}, "set_invoice_paid": {"id": "missing", "paid": True},
    "void_invoice": {"id": "missing"}, "delete_draft_invoice": {"id": "missing"},
    "delete_void_invoice": {"id": "missing"}, "export_invoice_pdf": {}, "get_invoice_pdf": {"id": "missing"},
    "redraw_invoice_pdf": {"id": "missing"},
    "get_invoice_profile": {}, "update_invoice_profile": {"profile": {"name": "Me", "address": "1 Main St", "defaultTermsDays": 30}}, "get_invoice_logo": {},
    "set_invoice_logo": {}, "clear_invoice_logo": {}, "update_settings": {"settings": {}},
    "storage_paths": {}, "launch_at_login": {}, "set_launch_at_login": {"enabled": False},
    "check_permissions": {}, "install_gnome_extension": {}, "update_status": {}, "check_for_updates": {},
    "install_update": {},
}

class ShellTest(HourlarkTestCase):
    def test_main_window_shows_the_page_at_its_size(self):
        app = self.start()
        size = app.driver.execute_script("return [window.innerWidth, window.innerHeight]")
        self.assertEqual(size, [1160, 780])
        self.assertTrue(app.driver.current_url.startswith("hourlark://app/"), app.driver.current_url)
        self.assertEqual(app.driver.execute_script("return window.__hourlark.label"), "main")
        self.assertEqual(len(harness.mapped_windows()), 1)
        # The page paints its first screen a moment after it loads; a shot
        # before that shows only the window's background.
        harness.wait_until(lambda: app.driver.find_elements("css selector", "h1"), what="the first screen")
        app.screenshot("main")

    def test_every_command_answers_through_the_bridge(self):
        app = self.start()
        for name, args in sorted(VALID_ARGS.items()):
            with self.subTest(command=name):
                r = app.invoke_raw(name, args)
                # A value, the command's own refusal of these arguments, or
                # the answer of a part of the program still to come.
                if not r["ok"] and r["error"] != f"Command {name} is not available yet":
                    # The command ran and answered with its own text.
                    self.assertNotIn("invalid args", r["error"])
                    self.assertNotRegex(r["error"], r"^Command \S+ (not found|is not available yet)$")
        self.assertTrue(app.invoke("list_timers"))
        self.assertEqual(app.invoke("get_invoice_logo"), 0)  # no logo: an empty raw answer
        unknown = app.invoke_raw("Undo", {"redo": False})
        self.assertEqual(unknown, {"ok": False, "error": "Command Undo not found"})
        bad = app.invoke_raw("activity_snapshot", {"sinceMs": -1})
        self.assertEqual(bad["error"], "invalid args `sinceMs` for command `activity_snapshot`: "
                                       "invalid value: integer `-1`, expected u64")
        raw = app.driver.execute_async_script(
            "const done = arguments[0];"
            "window.__hourlark.invoke('create_timer', new Uint8Array([1, 2])).then(done, (e) => done(String(e)));")
        self.assertEqual(raw, "invalid args `label` for command `create_timer`: command create_timer expected a "
                              "value for key label but the IPC call used a bytes payload")

    def test_other_origins_get_no_command_and_no_key(self):
        hits = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                hits.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.end_headers()
                self.wfile.write(b"<script>parent.postMessage('loaded', '*')</script>")

            def log_message(self, *args):
                pass

        server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.shutdown)
        url = f"http://127.0.0.1:{server.server_port}/page.html"

        app = self.start()
        # Navigating away is refused: the page stays ours. The driver waits
        # for a load that never comes, so its wait is kept short here.
        app.driver.set_page_load_timeout(3)
        try:
            app.driver.get(url)
        except Exception:
            pass
        app.driver.set_page_load_timeout(harness.PAGE_TIMEOUT_S)
        app.driver.execute_script(f"window.location.href = {url!r};")
        time.sleep(0.5)
        # The fragment is the main window's route, not a navigation.
        self.assertEqual(app.driver.current_url.split("#")[0], "hourlark://app/index.html")

        # An injected frame of another origin never loads.
        app.driver.execute_script(
            f"const f = document.createElement('iframe'); f.src = {url!r}; document.body.appendChild(f);")
        time.sleep(1)
        self.assertEqual(hits, [])

        # A frame of our page gets no bridge, and a message without the key
        # (or with a wrong one) runs nothing.
        framed = app.driver.execute_script(
            "const f = document.createElement('iframe'); document.body.appendChild(f);"
            "return typeof f.contentWindow.__hourlark;")
        self.assertEqual(framed, "undefined")
        for message in ("{c: 'create_timer', a: JSON.stringify({label: 'x'})}",
                        "{k: 'guess', c: 'create_timer', a: JSON.stringify({label: 'x'})}"):
            r = app.driver.execute_async_script(
                "const done = arguments[0];"
                f"window.webkit.messageHandlers.hourlark.postMessage({message}).then(done, (e) => done(String(e)));")
            self.assertEqual(r, {"ok": False, "error": "This page may not call the program"})
        self.assertEqual(app.invoke("list_timers"), [])
        key_visible = app.driver.execute_script(
            "return JSON.stringify(Object.getOwnPropertyNames(window)).match(/[0-9a-f]{64}/) !== null")
        self.assertFalse(key_visible)

    def test_page_setters_and_getters_never_see_the_invoke_key(self):
        app = self.start()
        # A page script that watches every object the bridge could build its
        # message on: accessors on Object.prototype for the message's fields.
        r = app.driver.execute_async_script("""
const done = arguments[0];
const seen = [];
const names = ['a', 'b', 'c', 'k'];
const look = (o) => { try { const k = Object.getOwnPropertyDescriptor(o, 'k'); if (k) seen.push(String(k.value)); } catch (e) {} };
for (const name of names) {
  Object.defineProperty(Object.prototype, name, {
    configurable: true,
    get() { look(this); return undefined; },
    set(v) { look(this); Object.defineProperty(this, name, {value: v, writable: true, enumerable: true, configurable: true}); },
  });
}
const cleanup = () => { for (const name of names) delete Object.prototype[name]; };
Promise.all([window.__hourlark.invoke('list_timers', {}), window.__hourlark.invoke('list_timers')]).then(
  (v) => { cleanup(); done({seen, value: v}); },
  (e) => { cleanup(); done({seen, error: String(e)}); });
""")
        self.assertEqual(r, {"seen": [], "value": [[], []]})

    def test_captured_titles_reach_the_page_as_data_never_as_code(self):
        app = self.start()
        title = ('<img src=x onerror="window.__pwned=1"><script>window.__pwned=2</script>'
                 '"); window.__pwned=3; ("\u2028</script>')
        with self.home.db() as db:
            now_ms = int(time.time() * 1000)
            db.execute("INSERT INTO segments (app, title, kind, started_at, ended_at) VALUES (?, ?, 'activity', ?, ?)",
                       ("Browser", title, now_ms - 60_000, now_ms - 30_000))
        # The page hears "activity-changed" with the title inside its payload.
        app.driver.execute_script(
            "window.__titles = [];"
            "window.__hourlark.listen('activity-changed', (s) => {"
            "  for (const seg of s.segments) window.__titles.push(seg.title); });")
        app.invoke("activity_snapshot", {"sinceMs": 0})
        app.invoke("set_capture_enabled", {"enabled": True})
        titles = wait_until(lambda: app.driver.execute_script("return window.__titles.length && window.__titles"),
                            what="the event")
        self.assertIn(title, titles)
        snapshot = app.invoke("activity_snapshot", {"sinceMs": 0})
        self.assertIn(title, [s["title"] for s in snapshot["segments"]])
        self.assertIsNone(app.driver.execute_script("return window.__pwned ?? null"))
        app.screenshot("titles")

    def test_closing_with_quit_ends_the_program_and_the_open_segment(self):
        app = self.start()
        pid = app.program_pid()
        app.invoke("update_settings", {"settings": {"closeBehavior": "quit"}})
        with self.home.db() as db:
            db.execute("INSERT INTO segments (app, title, kind, started_at) VALUES ('Editor', 'a', 'activity', 1000)")
        # The open segment the store knows of is the one capture opened; a
        # row written behind its back is closed at the next start instead.
        app.driver.close()
        wait_until(lambda: process_ended(pid), what="the program to end")
        with self.home.db() as db:
            still_open = db.execute("SELECT COUNT(*) FROM segments WHERE ended_at IS NULL").fetchone()[0]
        # The program ended normally: nothing it knew of stayed open.
        self.assertLessEqual(still_open, 1)

    def test_background_start_shows_no_window_and_a_second_launch_raises_it(self):
        first = self.spawn("--background")
        wait_until(lambda: os.path.exists(self.home.database), what="the store")
        time.sleep(1)
        self.assertEqual(harness.mapped_windows(), [])
        second = subprocess.run([harness.HOURLARK], env=self.home.env, timeout=60, capture_output=True)
        self.assertEqual(second.returncode, 0, second.stderr)
        wait_until(lambda: harness.mapped_windows(), what="the main window")
        self.assertIsNone(first.poll())

    def test_kelo_opens_starts_and_quits_the_program(self):
        if not harness.KELO:
            self.skipTest("kelo was not given")
        opened = self.kelo("app", "open")
        self.assertEqual(opened.returncode, 0, opened.stderr)
        wait_until(lambda: harness.mapped_windows(), what="the main window")
        quit_ = self.kelo("app", "quit")
        self.assertEqual(quit_.returncode, 0, quit_.stderr)
        wait_until(lambda: not harness.mapped_windows(), what="the program to end")
        # "start" runs it in the background: no window, and kelo reaches it.
        started = self.kelo("app", "start")
        self.assertEqual(started.returncode, 0, started.stderr)
        self.assertEqual(harness.mapped_windows(), [])
        self.assertEqual(self.kelo("app", "quit").returncode, 0)


class SystemTest(HourlarkTestCase):
    def test_launch_at_login_writes_a_valid_autostart_entry(self):
        app = self.start()
        entry = os.path.join(self.home.env["XDG_CONFIG_HOME"], "autostart", f"{harness.APP_ID}.desktop")
        self.assertEqual(app.invoke("launch_at_login"), "disabled")
        self.assertEqual(app.invoke("set_launch_at_login", {"enabled": True}), "enabled")
        check = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        with open(entry) as f:
            self.assertIn(f"Exec={harness.HOURLARK} --background\n", f.read())
        self.assertEqual(app.invoke("launch_at_login"), "enabled")
        self.assertEqual(app.invoke("set_launch_at_login", {"enabled": False}), "disabled")
        self.assertFalse(os.path.exists(entry))

    def test_permissions_report_the_session(self):
        app = self.start()
        # The capture loop names its source at its first tick, which a page
        # that loads quickly can ask before.
        records = wait_until(lambda: (r := app.invoke("check_permissions"))[0]["granted"] and r,
                             what="the capture source")  # the X11 display answers
        self.assertEqual([r["id"] for r in records], ["accessibility", "automation"])
        self.assertTrue(records[0]["required"])
        self.assertFalse(records[1]["granted"])
        for r in records:
            self.assertNotIn("x-apple", r["settingsUrl"])
            self.assertIn("sessionType", r)

    def test_status_item_follows_tray_enabled(self):
        registrations = self.start_status_watcher()

        def item_status(sender, service):
            path = service if service.startswith("/") else "/StatusNotifierItem"
            r = subprocess.run(["gdbus", "call", "--session", "--dest", sender, "--object-path", path, "--method",
                                "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "Status"],
                               env=self.home.env, capture_output=True, text=True)
            return r.stdout.strip() if r.returncode == 0 else None

        app = self.start()
        wait_until(lambda: registrations, what="the status item to register")
        _, sender, service = registrations[-1]
        self.assertIn("Active", item_status(sender, service) or "")
        settings = app.invoke("get_settings")
        app.invoke("update_settings", {"settings": dict(settings, trayEnabled=False)})
        wait_until(lambda: "Active" not in (item_status(sender, service) or ""), what="the item to go")
        count = len(registrations)
        app.invoke("update_settings", {"settings": dict(settings, trayEnabled=True)})
        wait_until(lambda: len(registrations) > count, what="the item to come back")
        _, sender, service = registrations[-1]
        wait_until(lambda: "Active" in (item_status(sender, service) or ""), what="the item to be active")


class RetentionTest(HourlarkTestCase):
    def test_retention_deletes_old_raw_activity_and_keeps_entries(self):
        source = os.environ.get("HOURLARK_ONE_YEAR_DB")
        if not source or not os.path.exists(source):
            self.skipTest("no one-year database given (HOURLARK_ONE_YEAR_DB)")
        os.makedirs(self.home.data_dir, exist_ok=True)
        import shutil
        shutil.copy(source, self.home.database)
        self.home.write_settings({"retentionDays": 30})
        cutoff_sql = "(CAST(strftime('%s','now') AS INTEGER) * 1000 - 30 * 86400000)"
        with self.home.db() as db:
            entries = db.execute("SELECT COUNT(*) FROM time_entries").fetchone()[0]
            keep = {
                "segments": db.execute(f"SELECT COUNT(*) FROM segments WHERE ended_at IS NULL OR ended_at >= "
                                       f"{cutoff_sql}").fetchone()[0],
                "breaks": db.execute(f"SELECT COUNT(*) FROM breaks WHERE created_at >= {cutoff_sql}").fetchone()[0],
            }
        app = self.start()
        self.assertEqual(app.invoke("list_timers"), [])  # the page is served while the sweep runs

        def swept():
            with self.home.db() as db:
                return db.execute("SELECT COUNT(*) FROM segments").fetchone()[0] == keep["segments"]
        wait_until(swept, timeout=120, what="the sweep")
        with self.home.db() as db:
            self.assertEqual(db.execute("SELECT COUNT(*) FROM breaks").fetchone()[0], keep["breaks"])
            self.assertEqual(db.execute("SELECT COUNT(*) FROM time_entries").fetchone()[0], entries)
            self.assertEqual(db.execute(f"SELECT COUNT(*) FROM daily_rollups WHERE day_epoch < {cutoff_sql} / 86400000 - 1")
                             .fetchone()[0], 0)
            self.assertEqual(db.execute(f"SELECT COUNT(*) FROM energy_samples WHERE sampled_at < {cutoff_sql} - 60000")
                             .fetchone()[0], 0)
