#!/usr/bin/python3
"""The invoice editor's live preview and the invoice viewer inside the real
hourlark (WebKitWebDriver under xvfb-run + dbus-run-session, through the web
end-to-end harness):

- keystroke to refreshed preview for a 50-line draft: from the moment the
  debounced quote and rendering are sent (400 ms after the key) to the first
  page drawn again, over several keystrokes, against the target;
- the viewer's first page of a 20-page finalized invoice: from opening the
  invoice to its first page drawn.

    bench/ui/invoice_preview.py --hourlark build/src/hourlark [--runs 5]
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HARNESS = os.path.join(HERE, "..", "..", "tests", "e2e", "web")
TARGET_MS = 150  # debounce fired to refreshed preview, 50 lines

# When the editor sent its debounced quote and rendering after the given time.
SENT_AFTER = """
const m = performance.getEntriesByName('invoice-preview-sent').find((e) => e.startTime > arguments[0]);
return m ? m.startTime : null;
"""

# The first mark of the given name after the given time.
MARK_AFTER = """
const m = performance.getEntriesByName(arguments[0]).find((e) => e.startTime > arguments[1]);
return m ? m.startTime : null;
"""

# The first "page drawn" mark of page 1 after the given time, or null.
DRAWN_AFTER = """
const after = arguments[0];
const m = performance.getEntriesByName('invoice-page-drawn').find((e) => e.startTime > after && e.detail === 1);
return m ? m.startTime : null;
"""


def wait(predicate, timeout=60, what="the page"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value is not None:
            return value
        time.sleep(0.01)
    raise SystemExit(f"timed out waiting for {what}")


def draft(client, lines):
    return {"clientId": client["id"], "billToName": client["name"], "fromName": "Lark Studio",
            "fromAddress": "12 Harbour Road", "issueDate": "2026-12-17", "termsDays": 30,
            "lines": [{"kind": "manual", "description": f"Design review session {n + 1}", "quantityHundredths": 150,
                       "unit": "hrs", "rateCents": 12_000} for n in range(lines)]}


def open_invoice(app, number_or_draft):
    from selenium.webdriver.common.by import By
    # The list reads the invoices when its screen opens; an invoice made or
    # finalized through the bridge since shows only on a fresh visit. Leaving
    # an edited draft asks first: its changes are dropped.
    app.driver.find_element(By.CSS_SELECTOR, "button[aria-label='Stopwatches']").click()
    for discard in app.driver.find_elements(By.XPATH, "//button[normalize-space()='Discard']"):
        discard.click()
    wait(lambda: next(iter(app.driver.find_elements(By.XPATH, "//h1[normalize-space()='Stopwatches']")), None),
         what="the way out of the editor")
    app.driver.find_element(By.CSS_SELECTOR, "button[aria-label='Invoices']").click()
    row = wait(lambda: next(iter(app.driver.find_elements(
        By.XPATH, f"//tr/td[1][normalize-space()='{number_or_draft}']")), None), what=f"the row {number_or_draft}")
    start = app.driver.execute_script("return performance.now()")
    row.click()
    return start


def preview_runs(app, runs):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    client = app.invoke("create_client", {"client": {"name": "Acme Corp"}})
    app.invoke("save_invoice_draft", {"draft": draft(client, 50)})
    open_invoice(app, "Draft")
    wait(lambda: app.driver.execute_script(DRAWN_AFTER, 0), what="the draft's first preview")
    rate = app.driver.find_elements(By.XPATH, "//input[@aria-label='Rate']")[0]
    after_debounce, total, steps = [], [], []
    for run in range(runs):
        key_at = app.driver.execute_script("return performance.now()")
        rate.send_keys(Keys.END, str(run % 10) if run % 2 == 0 else Keys.BACKSPACE)
        drawn = wait(lambda: app.driver.execute_script(DRAWN_AFTER, key_at), what="the refreshed preview")
        sent = app.driver.execute_script(SENT_AFTER, key_at)
        answered = app.driver.execute_script(MARK_AFTER, "invoice-preview-answered", sent)
        opened = app.driver.execute_script(MARK_AFTER, "invoice-pdf-opened", answered)
        after_debounce.append(drawn - sent)
        total.append(drawn - key_at)
        steps.append((answered - sent, opened - answered, drawn - opened))
    return after_debounce, total, steps


def viewer_first_page(app):
    client = app.invoke("create_client", {"client": {"name": "Long Ltd"}})
    saved = app.invoke("save_invoice_draft", {"draft": draft(client, 500)})
    number = app.invoke("finalize_invoice", {"id": saved["id"]})["number"]
    start = open_invoice(app, number)
    drawn = wait(lambda: app.driver.execute_script(DRAWN_AFTER, start), what="the invoice's first page")
    pages = app.driver.execute_script("return document.querySelectorAll('canvas[role=img]').length")
    return drawn - start, pages


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--hourlark", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if os.environ.get("HOURLARK_E2E_INNER") != "1":
        sys.path.insert(0, HARNESS)
        import harness  # noqa: E402  (this process only starts the session)

        return harness.run_in_private_session(__file__, sys.argv[1:], timeout=600)

    os.environ["HOURLARK_PATH"] = os.path.abspath(args.hourlark)
    os.environ.setdefault("HOURLARK_E2E_ARTIFACTS", os.path.join("build", "bench-ui"))
    os.makedirs(os.environ["HOURLARK_E2E_ARTIFACTS"], exist_ok=True)
    sys.path.insert(0, HARNESS)
    import harness  # noqa: E402  (found through the path above)

    home = harness.Home()
    app = harness.DrivenApp(home, [], "invoice-preview-bench")
    try:
        after_debounce, total, steps = preview_runs(app, args.runs)
        first_page, pages = viewer_first_page(app)
    finally:
        app.quit()
        home.remove()
    for n, (a, t, (answer, opening, drawing)) in enumerate(zip(after_debounce, total, steps)):
        print(f"keystroke {n + 1}: {a:7.1f} ms after the debounce ({t:7.1f} ms after the key;"
              f" answer {answer:.1f}, opening {opening:.1f}, first page {drawing:.1f})")
    median = statistics.median(after_debounce)
    print(f"median {median:.1f} ms after the debounce (target {TARGET_MS} ms: {'within' if median < TARGET_MS else 'OVER'})")
    print(f"viewer first page of a {pages}-page invoice: {first_page:.1f} ms from opening it")
    return 0 if median < TARGET_MS else 2


if __name__ == "__main__":
    sys.exit(main())
