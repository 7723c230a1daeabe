#!/usr/bin/python3
"""Size of the web interface's bundle: the JS and CSS the page loads, raw and
gzip-compressed (level 9), against the budget.

    bench/ui/bundle_size.py [build/ui/dist]
"""

import gzip
import os
import re
import sys

BUDGET_GZIP_KB = 150  # every script and style sheet the page loads


def main():
    dist = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "ui", "dist")
    rows = []
    for folder, _, files in os.walk(dist):
        for name in sorted(files):
            if not name.endswith((".js", ".css")):
                continue
            # The PDF renderer and its worker load on the viewer's first use, not with the page.
            if name.startswith("pdf."):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            rows.append((os.path.relpath(path, dist), len(data), len(gzip.compress(data, 9))))
    if not rows:
        print(f"no .js or .css under {dist}: build the target hourlark_ui_dist first", file=sys.stderr)
        return 1
    for name, raw, packed in rows:
        print(f"{name:28} {raw / 1024:8.1f} KB  {packed / 1024:7.1f} KB gzip")
    # What the page names itself loads before its first paint; the rest (each
    # screen's chunk) loads on demand.
    with open(os.path.join(dist, "index.html"), encoding="utf-8") as f:
        named = {os.path.normpath(n) for n in re.findall(r'(?:src|href)="\./([^"]+\.(?:js|css))"', f.read())}
    first = [r for r in rows if os.path.normpath(r[0]) in named]
    print(f"{'before the first paint':28} {sum(r[1] for r in first) / 1024:8.1f} KB  "
          f"{sum(r[2] for r in first) / 1024:7.1f} KB gzip  ({', '.join(r[0] for r in first)})")
    total = sum(r[2] for r in rows) / 1024
    print(f"{'total':28} {sum(r[1] for r in rows) / 1024:8.1f} KB  {total:7.1f} KB gzip"
          f"  (budget {BUDGET_GZIP_KB} KB gzip: {'within' if total <= BUDGET_GZIP_KB else 'OVER'})")
    return 0 if total <= BUDGET_GZIP_KB else 2


if __name__ == "__main__":
    sys.exit(main())
