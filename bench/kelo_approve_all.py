#!/usr/bin/env python3
"""`kelo entries approve --all-pending` over a year, whole process, online.

    bench/kelo_approve_all.py BUILD_DIR [--runs N] [--pending N]

The one-year benchmark database (BUILD_DIR/bench/make_one_year_db) is copied
into a temporary home, where the newest N entries that are not invoiced
(5,000 by default) are made pending. A headless hourlark is started for the
home, and each run times one fresh `kelo entries approve --all-pending` over
the whole year; between runs the same entries are made pending again through
a connection of this script while the program keeps running. It prints the
median, the spread (10th to 90th percentile) and the machine's load, against
the target of 2 s.
"""

import argparse
import datetime as dt
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

TARGET_MS = 2000


def make_pending(db, ids):
    """The entries back to pending, as they were before the first run."""
    conn = sqlite3.connect(db, timeout=30)
    with conn:
        conn.executemany(
            "UPDATE time_entries SET status = 'pending', approved_by = NULL WHERE id = ?", [(i,) for i in ids]
        )
    conn.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--pending", type=int, default=5000)
    args = ap.parse_args()
    build = os.path.abspath(args.build_dir)
    kelo = os.path.join(build, "cli", "kelo")
    hourlark = os.path.join(build, "src", "hourlark")

    made = subprocess.run([os.path.join(build, "bench", "make_one_year_db")], capture_output=True, text=True,
                          check=True)
    db_path, now_line = made.stdout.strip().splitlines()[:2]
    now_ms = int(now_line.split()[1])
    end = dt.datetime.fromtimestamp(now_ms / 1000, dt.timezone.utc).date()
    year_from = end - dt.timedelta(days=370)

    tmp = tempfile.mkdtemp(prefix="kelo-approve-all-")
    app = None
    env = None
    try:
        home = os.path.join(tmp, "home")
        data = os.path.join(home, ".local/share/hourlark")
        os.makedirs(data, mode=0o700)
        db = os.path.join(data, "activity.db")
        shutil.copy(db_path, db)
        conn = sqlite3.connect(db)
        ids = [r[0] for r in conn.execute(
            "SELECT id FROM time_entries WHERE deleted_at IS NULL AND invoice_id IS NULL "
            "AND status != 'building' ORDER BY started_at DESC LIMIT ?", (args.pending,))]
        conn.close()
        make_pending(db, ids)

        env = {"HOME": home, "TZ": "UTC", "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
        app = subprocess.Popen([hourlark, "--background"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        for _ in range(600):
            if subprocess.run([kelo, "--json", "focus", "stop"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode != 3:
                break
            time.sleep(0.1)

        argv = [kelo, "--json", "entries", "approve", "--all-pending", "--from", year_from.isoformat(), "--to",
                end.isoformat()]
        times = []
        # The first run also waits for the program's start-up work (indexes
        # and roll-ups its workers add once per file): warm-up, not timed.
        for run in range(args.runs + 1):
            make_pending(db, ids)
            t0 = time.perf_counter()
            done = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            if run > 0:
                times.append((time.perf_counter() - t0) * 1000)
            if done.returncode != 0:
                sys.exit(f"kelo failed ({done.returncode}): {done.stderr.strip()}")
            if not done.stdout.count('"approved"') >= len(ids):
                sys.exit(f"kelo approved fewer than {len(ids)} entries")
        times.sort()
        q = statistics.quantiles(times, n=10) if len(times) >= 2 else [times[0]] * 9
        median = statistics.median(times)
        load = os.getloadavg()[0]
        verdict = "ok" if median < TARGET_MS else "MISSED"
        print(f"approve --all-pending, {len(ids)} entries: {median:.0f} ms ({q[0]:.0f}-{q[-1]:.0f}), "
              f"median of {args.runs}, load {load:.1f}; target < {TARGET_MS} ms {verdict}")
    finally:
        if app is not None:
            subprocess.run([kelo, "app", "quit"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                app.wait(timeout=30)
            except subprocess.TimeoutExpired:
                app.kill()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
