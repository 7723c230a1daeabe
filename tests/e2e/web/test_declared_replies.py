"""Every record the program sends to the web interface decodes as the
interface declares it.

The declarations are read from the interface's own TypeScript by the
compiler (declared_replies.mjs: the reply of every command, the payload of
every event). The real program, on a seeded database, then answers a table
of commands that together reach every command with a record for a reply, and
sends every event; each reply and payload is checked against its
declaration: a missing field, a field of another JSON type or a field the
declaration does not have fails, with the path to it.
"""

import json
import os
import subprocess
import time
import unittest
import uuid

from harness import HourlarkTestCase, wait_until
from seed_insights import seed_insights
from seed_invoices import business, client_with_time, day
from seed_review import last_monday, local_ms, seed_week

HERE = os.path.dirname(os.path.abspath(__file__))
UI = os.path.normpath(os.path.join(HERE, "..", "..", "..", "ui"))
DAY_MS = 86_400_000

# Commands with a record for a reply that this test cannot have the program
# answer here, and why.
NOT_ASKED = {
    "install_gnome_extension": "needs a running GNOME Shell, which this session has not",
    "export_invoice_pdf": "waits for the user to choose a file in the save dialog",
}

# Keeps every payload of every event the page can hear, by event name.
LISTEN_SCRIPT = """
const [names, done] = arguments;
window.__heard = {};
Promise.all(names.map((name) => {
  window.__heard[name] = [];
  return Promise.resolve(window.__hourlark.listen(name, (p) => window.__heard[name].push(p)));
})).then(() => done(true), (e) => done(String(e)));
"""


def declarations():
    out = subprocess.run(["node", os.path.join(HERE, "declared_replies.mjs"), UI], capture_output=True,
                         text=True, check=False)
    if out.returncode != 0:
        raise AssertionError(f"the interface's declarations could not be read: {out.stderr}")
    return json.loads(out.stdout)


JSON_KINDS = {
    "null": lambda v: v is None,
    "string": lambda v: isinstance(v, str),
    "number": lambda v: isinstance(v, (int, float)) and not isinstance(v, bool),
    "boolean": lambda v: isinstance(v, bool),
    "array": lambda v: isinstance(v, list),
    "object": lambda v: isinstance(v, dict),
}


def resolved(schema, defs):
    return defs[schema["$ref"].split("/")[-1]] if "$ref" in schema else schema


def same_kind(schema, value, defs):
    """Whether the value is of the schema's JSON kind, its inside aside."""
    schema = resolved(schema, defs)
    if "anyOf" in schema:
        return any(same_kind(s, value, defs) for s in schema["anyOf"])
    if "const" in schema:
        return value == schema["const"] and type(value) is type(schema["const"])
    return JSON_KINDS.get(schema.get("type"), lambda v: False)(value)


def shape_name(schema):
    if "$ref" in schema:
        return schema["$ref"].split("/")[-1]
    if "const" in schema:
        return json.dumps(schema["const"])
    return schema.get("type", "?")


def mismatches(schema, value, defs, where="reply"):
    """Where `value` differs from `schema`, one text per difference."""
    if "anyOf" in schema:
        # The value is checked against the declared kinds it is one of; a
        # value of none of them says so.
        tries = [mismatches(s, value, defs, where) for s in schema["anyOf"] if same_kind(s, value, defs)]
        if not tries:
            return [f"{where}: {json.dumps(value)[:80]} is none of " + " | ".join(map(shape_name, schema["anyOf"]))]
        return [] if any(not t for t in tries) else min(tries, key=len)
    schema = resolved(schema, defs)
    if "const" in schema:
        same = value == schema["const"] and type(value) is type(schema["const"])
        return [] if same else [f"{where}: {json.dumps(value)} is not {json.dumps(schema['const'])}"]
    kind = schema.get("type")
    if kind not in JSON_KINDS:
        return [f"{where}: the declaration {json.dumps(schema)} cannot be checked"]
    if not JSON_KINDS[kind](value):
        return [f"{where}: {json.dumps(value)[:80]} is not a {kind}"]
    found = []
    if kind == "array":
        if "prefixItems" in schema:
            if len(value) != len(schema["prefixItems"]):
                return [f"{where}: {len(value)} items where {len(schema['prefixItems'])} are declared"]
            for i, (s, v) in enumerate(zip(schema["prefixItems"], value)):
                found += mismatches(s, v, defs, f"{where}[{i}]")
        else:
            for i, v in enumerate(value):
                found += mismatches(schema["items"], v, defs, f"{where}[{i}]")
    if kind == "object":
        declared = schema["properties"]
        found += [f"{where}: missing field `{k}`" for k in schema["required"] if k not in value]
        for k, v in value.items():
            if k in declared:
                found += mismatches(declared[k], v, defs, f"{where}.{k}")
            elif schema["additionalProperties"] is False:
                found.append(f"{where}: unexpected field `{k}`")
            else:
                found += mismatches(schema["additionalProperties"], v, defs, f"{where}.{k}")
    return found


class MismatchesTest(unittest.TestCase):
    """The checker itself: what it must catch and what it must let through."""

    def test_the_checker_finds_each_kind_of_difference(self):
        defs = {"Row": {"type": "object", "properties": {"id": {"type": "string"}, "at": {
            "anyOf": [{"type": "null"}, {"type": "number"}]}, "note": {"type": "string"}},
            "required": ["id", "at"], "additionalProperties": False}}
        rows = {"type": "array", "items": {"$ref": "#/$defs/Row"}}
        cases = [
            ("whole", [{"id": "a", "at": None}, {"id": "b", "at": 5, "note": ""}], []),
            ("missing", [{"id": "a"}], ["reply[0]: missing field `at`"]),
            ("wrong type", [{"id": 1, "at": 2}], ["reply[0].id: 1 is not a string"]),
            ("unexpected", [{"id": "a", "at": 1, "extra": 0}], ["reply[0]: unexpected field `extra`"]),
            ("a boolean is no number", [{"id": "a", "at": True}], ["reply[0].at: true is none of null | number"]),
            ("in one of several records", {"anyOf": [{"type": "null"}, {"$ref": "#/$defs/Row"}]}, {"id": "a"},
             ["reply: missing field `at`"]),
        ]
        for name, *case in cases:
            schema, value, expected = case if len(case) == 3 else (rows, *case)
            with self.subTest(name):
                self.assertEqual(mismatches(schema, value, defs), expected)
        self.assertEqual(mismatches({"const": "idle"}, "due", {}), ['reply: "due" is not "idle"'])


class DeclaredRepliesTest(HourlarkTestCase):

    def seed_before_start(self):
        """Last week's captured work, made through the program; then what only
        the database can hold: a month of suggestions, models and energy
        samples, a tracked app, and an entry whose suggestion carries its
        evidence. Answers that entry's id."""
        first = self.start()
        seed_week(first, self.home, last_monday())
        first.quit()
        self.apps.remove(first)
        seed_insights(self.home)
        now = int(time.time() * 1000)
        entry = str(uuid.uuid4())
        signals = {"dominant": {"kind": "app", "key": "Code", "label": "Code", "share": 0.8},
                   "items": [{"kind": "app", "text": "Code for 48 min"}]}
        with self.home.db() as db:
            db.execute("INSERT INTO apps (id, kind, identifier, display_name, first_seen, last_seen, created_at,"
                       " updated_at) VALUES (?, 'app', 'code', 'Code', ?, ?, ?, ?)",
                       (str(uuid.uuid4()), now - DAY_MS, now, now - DAY_MS, now))
            db.execute("INSERT INTO time_entries (id, started_at, ended_at, description, status, created_at,"
                       " updated_at) VALUES (?, ?, ?, 'Suggested work', 'pending', ?, ?)",
                       (entry, now - 7 * 3_600_000, now - 6 * 3_600_000, now, now))
            db.execute("INSERT INTO suggestions (id, entry_id, field, value_id, confidence, raw_confidence, tier,"
                       " signals, rationale, alternatives, engine, model_version, created_at, updated_at)"
                       " VALUES (?, ?, 'category', 'c-none', 0.7, 0.74, 'model', ?, 'Mostly Code', ?, 'full',"
                       " 'm1', ?, ?)",
                       (str(uuid.uuid4()), entry, json.dumps(signals),
                        json.dumps([{"valueId": "c-other", "confidence": 0.2}]), now, now))
        return entry

    def test_every_reply_and_event_decodes_as_the_interface_declares(self):
        declared = declarations()
        defs = declared["$defs"]
        suggested = self.seed_before_start()
        app = self.start()
        self.assertIs(app.driver.execute_async_script(LISTEN_SCRIPT, sorted(declared["events"])), True)

        monday = last_monday()
        business(app)
        client, project = client_with_time(app)
        week_start = local_ms(monday, 5)
        now = int(time.time() * 1000)
        week = {"startMs": week_start, "endMs": now + DAY_MS}
        draft = {"clientId": client["id"], "billToName": client["name"], "fromName": "Lark Studio",
                 "fromAddress": "12 Harbour Road", "issueDate": day(), "termsDays": 30,
                 "lines": [{"kind": "manual", "description": "Design", "quantityHundredths": 150,
                            "rateCents": 9000}]}
        # After the seeded invoice time, which ends an hour ago.
        manual = {"startedAt": now - 40 * 60_000, "endedAt": now - 10 * 60_000, "description": "Call",
                  "projectId": project["id"], "billable": True}

        timer = lambda r: {"id": next(t["id"] for t in r["create_timer"] if t["label"] == "Write")}
        entry = lambda r: r["create_time_entry"]["id"]
        # (command, its arguments or a function of the replies so far); the
        # commands in parentheses answer null and only make the program send an event.
        steps = [
            ("get_settings", {}),
            ("update_settings", lambda r: {"settings": r["get_settings"]}),
            ("storage_paths", {}),
            ("launch_at_login", {}),
            ("set_launch_at_login", {"enabled": False}),
            ("check_permissions", {}),
            ("update_status", {}),
            ("check_for_updates", {}),
            ("window_frame", {}),
            ("status_area", {}),
            ("page_restored", {}),
            ("list_timers", {}),
            ("create_timer", {"label": "Write"}),
            ("start_timer", timer),
            ("pause_timer", timer),
            ("rename_timer", lambda r: {**timer(r), "label": "Write up"}),
            ("reset_timer", timer),
            ("dismiss_stopwatch_reminder", lambda r: {**timer(r), "startedAt": 0}),
            ("(open_main_window)", lambda r: {"review": True, "timerId": timer(r)["id"]}),
            ("delete_timer", timer),
            ("break_state", {}),
            ("pause_break_reminders", {"until": None}),
            ("start_break", {}),
            ("extend_break", {}),
            ("end_break", {}),
            ("expand_break_reminder", {}),
            ("snooze_break", {"minutes": 5}),
            ("skip_break", {}),
            ("list_breaks", {"sinceMs": 0, "untilMs": now + DAY_MS}),
            ("(open_break_settings)", {}),
            ("(set_capture_enabled)", {"enabled": True}),
            ("activity_snapshot", {"sinceMs": week_start}),
            ("list_apps", {}),
            ("update_app", lambda r: {"id": r["list_apps"][0]["id"], "defaultCategoryId": None,
                                      "defaultProjectId": None, "excluded": False}),
            ("list_categories", {}),
            ("list_projects", {}),
            ("list_clients", {}),
            ("create_client", {"client": {"name": "Globex", "email": "ap@globex.test", "defaultRate": 90}}),
            ("update_client", lambda r: {"id": r["create_client"]["id"], "patch": {"notes": "Net 30"}}),
            ("create_project", lambda r: {"project": {"name": "Portal", "color": "#56c2b1",
                                                      "clientId": r["create_client"]["id"]}}),
            ("update_project", lambda r: {"id": r["create_project"]["id"], "patch": {"aiHints": "portal"}}),
            ("project_stats", {"rangeStart": week_start, "rangeEnd": now, "monthStart": week_start}),
            ("project_rules", lambda r: {"projectId": r["create_project"]["id"]}),
            ("preview_project_hints", {"hints": "Code, Firefox", "sinceMs": week_start}),
            ("discover_projects", {"sinceMs": week_start}),
            ("import_projects_csv", {"text": "name,client\nIntranet,Globex\n"}),
            ("create_time_entry", {"entry": manual}),
            ("unapprove_time_entries", lambda r: {"ids": [entry(r)]}),
            ("update_time_entry", lambda r: {"id": entry(r), "patch": {"description": "Client call"}}),
            ("update_time_entries", lambda r: {"ids": [entry(r)], "patch": {"billable": True}}),
            ("approve_time_entries", lambda r: {"ids": [entry(r)]}),
            ("(unapprove_time_entries)", lambda r: {"ids": [entry(r)]}),
            ("split_time_entry", lambda r: {"id": entry(r), "atMs": manual["startedAt"] + 15 * 60_000}),
            ("merge_time_entries", lambda r: {"primaryId": r["split_time_entry"][0]["id"],
                                              "secondaryId": r["split_time_entry"][1]["id"]}),
            ("undo", {"redo": False}),
            ("list_time_entries", {"startMs": week_start, "endMs": now + DAY_MS}),
            ("query_time_entries", {"filter": week, "limit": 500}),
            ("rebuild_time_entries", {"startMs": week_start, "endMs": now}),
            ("entry_rollup", {"filter": week, "boundaries": [week_start, now + DAY_MS], "groupBy": "category"}),
            ("export_time_entries", {"filter": week, "format": "csv"}),
            ("(retry_classification)", {"id": suggested}),
            ("get_entry_detail", {"id": suggested}),
            ("get_invoice_profile", {}),
            ("update_invoice_profile", {"profile": {"name": "Lark Studio", "address": "12 Harbour Road",
                                                    "defaultTermsDays": 14}}),
            ("get_invoice_logo", {}),
            ("list_billable_entries", {"clientId": client["id"], "startMs": 0, "endMs": now + DAY_MS}),
            ("quote_invoice", {"draft": draft}),
            ("render_invoice_preview", {"draft": draft}),
            ("save_invoice_draft", {"draft": draft}),
            ("finalize_invoice", lambda r: {"id": r["save_invoice_draft"]["id"]}),
            ("get_invoice", lambda r: {"id": r["save_invoice_draft"]["id"]}),
            ("get_invoice_pdf", lambda r: {"id": r["save_invoice_draft"]["id"]}),
            ("redraw_invoice_pdf", lambda r: {"id": r["save_invoice_draft"]["id"]}),
            ("list_invoices", {}),
            ("ai_status", {}),
            ("ai_metrics", {"days": 30}),
            ("ai_retrain", {}),
            ("ai_reset_learned", {"days": 30}),
            ("get_energy_summary", {"days": 7}),
            ("reset_energy_history", {}),
        ]

        records = {name for name, s in declared["commands"].items() if s != {"type": "null"}}
        asked = {name for name, _ in steps if not name.startswith("(")}
        self.assertEqual(asked | set(NOT_ASKED), records, "every command with a record is asked or said why not")

        replies, problems = {}, []
        for name, args in steps:
            command = name.strip("()")
            answer = app.invoke_raw(command, args(replies) if callable(args) else args)
            self.assertTrue(answer["ok"], f"{command}: {answer.get('error')}")
            value = answer.get("value")
            replies[command] = value
            schema = declared["commands"][command]
            if schema == {"bytes": True}:
                if "bytes" not in answer:
                    problems.append(f"{command}: JSON where raw bytes are declared")
            else:
                problems += mismatches(schema, value, defs, command)

        self.assertTrue(any(e["id"] == suggested for e in replies["list_time_entries"]))
        self.assertTrue(replies["get_entry_detail"]["suggestions"][0]["signals"], "the seeded evidence")
        self.assertTrue(replies["list_billable_entries"] and replies["check_permissions"])

        heard = lambda: app.driver.execute_script("return window.__heard")
        try:
            wait_until(lambda: all(heard().values()), what="every event")
        except AssertionError:
            self.fail("never heard: " + ", ".join(n for n, p in heard().items() if not p))
        for name, payloads in heard().items():
            for i, payload in enumerate(payloads):
                problems += mismatches(declared["events"][name], payload, defs, f'"{name}"[{i}]')
        self.assertEqual(problems, [], "\n".join(problems))
