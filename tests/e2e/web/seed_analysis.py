"""A realistic working week (Monday to Friday of last week) seeded through
the program's own commands: clients, projects, and entries with categories,
projects, billable flags and approvals, a few still without a category."""

import datetime

# (start "HH:MM", end "HH:MM", description, project key or None, category name or None, billable)
DAY_PLAN = [
    ("09:00", "09:25", "Inbox and planning", None, "Communication", False),
    ("09:30", "11:15", "Atlas: wireframes review", "atlas", "Design", True),
    ("11:20", "12:00", "Standup and sprint sync", "beacon", "Meetings", False),
    ("13:00", "15:10", "Beacon API: auth endpoints", "beacon", "Development", True),
    ("15:15", "15:40", "Code review for Ana", "beacon", "Development", False),
    ("15:45", "17:20", "Atlas: landing page copy", "atlas", "Writing", True),
    ("17:25", "17:50", "Expense report", "internal", "Admin", False),
]


def local_ms(day, hhmm):
    h, m = map(int, hhmm.split(":"))
    return int(datetime.datetime(day.year, day.month, day.day, h, m).timestamp() * 1000)


def last_week_monday(today=None):
    today = today or datetime.date.today()
    return today - datetime.timedelta(days=today.weekday() + 7)


def seed_week(app, monday=None):
    """Creates the week's entries; returns (monday, list of created entries)."""
    monday = monday or last_week_monday()
    categories = {c["name"]: c["id"] for c in app.invoke("list_categories")}

    def category(name):
        if name not in categories:
            created = app.invoke("create_category", {"category": {"name": name, "color": "#75a4e5"}})
            categories[name] = created["id"]
        return categories[name]

    acme = app.invoke("create_client", {"client": {"name": "Acme Studio"}})
    projects = {
        "atlas": app.invoke("create_project", {"project": {"name": "Atlas redesign", "color": "#75a4e5",
                                                           "clientId": acme["id"], "billableDefault": True}}),
        "beacon": app.invoke("create_project", {"project": {"name": "Beacon API", "color": "#df84b5"}}),
        "internal": app.invoke("create_project", {"project": {"name": "Internal", "color": "#9aa6b4"}}),
    }
    created = []
    for offset in range(5):
        day = monday + datetime.timedelta(days=offset)
        for i, (start, end, text, project, cat, billable) in enumerate(DAY_PLAN):
            # Thursday's first two entries wait for a category.
            uncategorised = offset == 3 and i < 2
            # A manual entry is approved unless it asks for review: Monday and
            # Tuesday are reviewed already, the rest waits.
            entry = {"startedAt": local_ms(day, start), "endedAt": local_ms(day, end), "description": text,
                     "billable": billable, "review": offset >= 2}
            if cat and not uncategorised:
                entry["categoryId"] = category(cat)
            if project:
                entry["projectId"] = projects[project]["id"]
            created.append(app.invoke("create_time_entry", {"entry": entry}))
    return monday, created
