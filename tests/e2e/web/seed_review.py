"""A realistic working week for the review screens: the activity of last
week's Monday to Friday written as captured segments, grouped into entries by
the program itself, then categorised, put on projects and partly approved
through the real commands."""

import datetime
import random

HOUR_MS = 3_600_000
MINUTE_MS = 60_000

CATEGORIES = [("Deep work", "#75a4e5"), ("Meetings", "#df84b5"), ("Email & chat", "#56c2b1"),
              ("Research", "#bfa181")]
PROJECTS = [("Atlas redesign", "#707bf0"), ("Billing API", "#52b788"), ("Hiring", "#e4817d")]

# (start hour, minutes, app, window title, category, project, description)
DAY_PLAN = [
    (8.75, 40, "Thunderbird", "Inbox - Thunderbird", "Email & chat", None, "Morning email"),
    (9.5, 95, "Code", "invoice_totals.ts - billing-api - Code", "Deep work", "Billing API", "Invoice totals refactor"),
    (11.25, 30, "Firefox", "Standup - Meet - Firefox", "Meetings", None, "Standup"),
    (11.75, 55, "Firefox", "Rate limiting patterns - Firefox", "Research", "Billing API", "Rate limit research"),
    (13.5, 120, "Inkscape", "atlas-home-v3.svg - Inkscape", "Deep work", "Atlas redesign", "Home page mockups"),
    (15.75, 45, "Element", "#design - Element", "Email & chat", "Atlas redesign", "Design review thread"),
    (16.75, 50, "LibreOffice Writer", "Interview notes - LibreOffice Writer", "Meetings", "Hiring", "Candidate interview"),
]


def local_ms(day, hours):
    t = datetime.datetime.combine(day, datetime.time()) + datetime.timedelta(hours=hours)
    return int(t.timestamp() * 1000)


def last_monday(today=None):
    today = today or datetime.date.today()
    return today - datetime.timedelta(days=today.weekday() + 7)


def seed_week(app, home, monday):
    """Writes Monday to Friday of the week starting `monday`; answers the
    catalog ids and the week's entries as the program built them."""
    rng = random.Random(7)
    categories = {c["name"]: c["id"] for c in app.invoke("list_categories")}
    for name, colour in CATEGORIES:
        if name not in categories:
            categories[name] = app.invoke("create_category", {"category": {"name": name, "color": colour}})["id"]
    projects = {}
    for name, colour in PROJECTS:
        projects[name] = app.invoke("create_project", {"project": {"name": name, "color": colour}})["id"]

    plan = {}
    with home.db() as db:
        for d in range(5):
            day = monday + datetime.timedelta(days=d)
            for start_h, minutes, app_name, title, category, project, description in DAY_PLAN:
                if rng.random() < 0.12:
                    continue
                start = local_ms(day, start_h) + rng.randrange(0, 8) * MINUTE_MS
                length = max(15, minutes + rng.randrange(-10, 11)) * MINUTE_MS
                # a few short switches inside, as real work has
                t = start
                while t < start + length:
                    piece = min(start + length - t, rng.randrange(6, 25) * MINUTE_MS)
                    db.execute("INSERT INTO segments (app, title, kind, started_at, ended_at) VALUES (?, ?, 'activity', ?, ?)",
                               (app_name, title, t, t + piece))
                    t += piece
                plan[start] = (category, project, description)
    week_start = local_ms(monday, 5)
    week_end = local_ms(monday + datetime.timedelta(days=7), 5)
    entries = app.invoke("rebuild_time_entries", {"startMs": week_start, "endMs": week_end - 1})

    approve = []
    for i, e in enumerate(entries):
        nearest = min(plan, key=lambda s: abs(s - e["startedAt"]))
        category, project, description = plan[nearest]
        patch = {"description": description}
        # Wednesday onwards is partly unreviewed: some entries still lack a category
        day_index = (datetime.date.fromtimestamp(e["startedAt"] / 1000) - monday).days
        if day_index < 3 or i % 3:
            patch["categoryId"] = categories[category]
            if project:
                patch["projectId"] = projects[project]
            patch["billable"] = project is not None
        app.invoke("update_time_entry", {"id": e["id"], "patch": patch})
        if day_index < 2 and "categoryId" in patch:
            approve.append(e["id"])
    if approve:
        app.invoke("approve_time_entries", {"ids": approve})
    return categories, projects, app.invoke("list_time_entries", {"startMs": week_start, "endMs": week_end - 1})
