"""Clients, projects, approved billable time and invoices for the invoice
screens' end-to-end tests, made through the program's own commands."""

import datetime
import time

HOUR_MS = 3_600_000


def day(offset=0):
    return (datetime.date.today() + datetime.timedelta(days=offset)).isoformat()


def business(app):
    app.invoke("update_invoice_profile", {"profile": {
        "name": "Lark Studio", "address": "12 Harbour Road\nPortsmouth", "email": "studio@lark.test",
        "defaultTermsDays": 30}})


def client_with_time(app, name="Acme Corp", rate=120, hours=(2, 1)):
    """A client with one project and approved billable entries of the given lengths, ending before now."""
    client = app.invoke("create_client", {"client": {"name": name, "email": "ap@acme.test", "defaultRate": rate}})
    project = app.invoke("create_project", {"project": {"name": "Website", "color": "#75a4e5", "clientId": client["id"]}})
    end = int(time.time() * 1000) - HOUR_MS
    for n, length in enumerate(hours):
        start = end - length * HOUR_MS
        app.invoke("create_time_entry", {"entry": {"startedAt": start, "endedAt": end, "description": f"Layout pass {n + 1}",
                                                   "projectId": project["id"], "billable": True}})
        end = start - HOUR_MS
    return client, project


def finalized(app, client, issue_date, terms, lines):
    """An invoice saved and finalized through the commands; answers it as stored."""
    draft = {"clientId": client["id"], "billToName": client["name"], "fromName": "Lark Studio",
             "fromAddress": "12 Harbour Road", "issueDate": issue_date, "termsDays": terms, "lines": lines}
    saved = app.invoke("save_invoice_draft", {"draft": draft})
    return app.invoke("finalize_invoice", {"id": saved["id"]})


def manual(description, hundredths, cents):
    return {"kind": "manual", "description": description, "quantityHundredths": hundredths, "rateCents": cents}
