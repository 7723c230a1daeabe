#!/usr/bin/python3
"""Time from the main window's page start to its first contentful paint,
inside the real hourlark (WebKitWebDriver under xvfb-run + dbus-run-session,
through the web end-to-end harness), and from launching the program to that
paint. Five fresh starts; prints each and the median against the target.

    bench/ui/first_paint.py --hourlark build/src/hourlark [--runs 5]
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HARNESS = os.path.join(HERE, "..", "..", "tests", "e2e", "web")
TARGET_MS = 300  # page start to first contentful paint

PAINT = """
const done = arguments[0];
const look = () => {
  const p = performance.getEntriesByName('first-contentful-paint')[0];
  if (p) done([p.startTime, performance.timeOrigin]); else setTimeout(look, 20);
};
look();
"""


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

    page, launch = [], []
    for run in range(args.runs):
        home = harness.Home()
        started = time.time() * 1000
        app = harness.DrivenApp(home, [], f"first-paint-{run}")
        try:
            fcp, origin = app.driver.execute_async_script(PAINT)
        finally:
            app.quit()
            home.remove()
        page.append(fcp)
        launch.append(origin + fcp - started)
        print(f"run {run + 1}: page start to first paint {fcp:6.0f} ms, launch to first paint {launch[-1]:6.0f} ms")
    median = statistics.median(page)
    print(f"median page start to first contentful paint {median:.0f} ms (target {TARGET_MS} ms), "
          f"launch to first paint {statistics.median(launch):.0f} ms")
    return 0 if median <= TARGET_MS else 2


if __name__ == "__main__":
    sys.exit(main())
