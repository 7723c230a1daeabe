#!/usr/bin/env python3
"""kelo against Timewarrior, whole processes, on a year of the same data.

    bench/compare_timew.py BUILD_DIR [--runs N]

The one-year benchmark database (BUILD_DIR/bench/make_one_year_db) is copied
into a temporary home; its time entries become Timewarrior's data files (one
interval per entry, tagged with its project and "billable"), written directly
into a temporary TIMEWARRIORDB. Every command runs as a fresh process with
TZ=UTC: kelo offline (on the file, under app.lock) and online (through a
headless hourlark started for the home), Timewarrior on its files. Each
figure is the median of N runs after two warm-up runs; the spread (10th to
90th percentile) and the cost of starting /bin/true show the machine's
noise. Ratios are Timewarrior's median over kelo's.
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

DAY_MS = 86_400_000


def utc_day(ms):
    return dt.datetime.fromtimestamp(ms / 1000, dt.timezone.utc).date()


def stamp(ms):
    return dt.datetime.fromtimestamp(ms / 1000, dt.timezone.utc).strftime("%Y%m%dT%H%M%SZ")


def quote_tag(tag):
    return '"' + tag.replace('"', "'") + '"' if (" " in tag or not tag.isalnum()) else tag


def write_timew_data(db_path, twdb):
    """One Timewarrior interval per live time entry, in monthly data files."""
    os.makedirs(os.path.join(twdb, "data"))
    open(os.path.join(twdb, "timewarrior.cfg"), "w").close()
    conn = sqlite3.connect(f"file:{db_path}?mode=ro", uri=True)
    rows = conn.execute(
        "SELECT te.started_at, te.ended_at, COALESCE(p.name, ''), te.billable FROM time_entries te "
        "LEFT JOIN projects p ON p.id = te.project_id WHERE te.deleted_at IS NULL AND te.ended_at > te.started_at "
        "ORDER BY te.started_at"
    )
    files = {}
    count = 0
    for start, end, project, billable in rows:
        tags = [quote_tag(project)] if project else []
        if billable:
            tags.append("billable")
        month = utc_day(start).strftime("%Y-%m")
        line = f"inc {stamp(start)} - {stamp(end)}" + (" # " + " ".join(tags) if tags else "") + "\n"
        files.setdefault(month, []).append(line)
        count += 1
    for month, lines in files.items():
        with open(os.path.join(twdb, "data", f"{month}.data"), "w") as f:
            f.writelines(lines)
    return count


def timed(argv, env, runs):
    """Median, 10th and 90th percentile wall time in ms; None when it failed."""
    for _ in range(2):
        if subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            return None
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append((time.perf_counter() - t0) * 1000)
    times.sort()
    q = statistics.quantiles(times, n=10) if len(times) >= 2 else [times[0]] * 9
    return statistics.median(times), q[0], q[-1]


def fmt(t):
    return "failed" if t is None else f"{t[0]:8.1f} ms  ({t[1]:.1f}-{t[2]:.1f})"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--runs", type=int, default=15)
    args = ap.parse_args()
    build = os.path.abspath(args.build_dir)
    kelo = os.path.join(build, "cli", "kelo")
    hourlark = os.path.join(build, "src", "hourlark")
    timew = shutil.which("timew")
    if not timew:
        sys.exit("timew is not installed (apt install timewarrior)")

    made = subprocess.run([os.path.join(build, "bench", "make_one_year_db")], capture_output=True, text=True, check=True)
    db_path, now_line = made.stdout.strip().splitlines()[:2]
    now_ms = int(now_line.split()[1])

    tmp = tempfile.mkdtemp(prefix="kelo-vs-timew-")
    try:
        home = os.path.join(tmp, "home")
        data = os.path.join(home, "Library/Application Support/com.tamblewick.hourlark")
        os.makedirs(data, mode=0o700)
        shutil.copy(db_path, os.path.join(data, "activity.db"))
        twdb = os.path.join(tmp, "timewarrior")
        intervals = write_timew_data(db_path, twdb)
        env = {"HOME": home, "TZ": "UTC", "PATH": "/usr/bin:/bin", "TIMEWARRIORDB": twdb, "LANG": "C.UTF-8"}
        subprocess.run([timew, "summary", ":all"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        end = utc_day(now_ms - 1)
        year_from = end - dt.timedelta(days=364)
        january = next(d for d in (end - dt.timedelta(days=i) for i in range(400)) if d.month == 1 and d.weekday() == 2)
        week_from = end - dt.timedelta(days=end.weekday())
        d = lambda x: x.isoformat()
        after = lambda x: d(x + dt.timedelta(days=1))
        # name, kelo arguments, Timewarrior arguments (or None), online target, offline target (ms)
        cases = [
            ("status", ["status"], None, None, 30),
            ("a recent day", ["report", "--per", "day", "--from", d(end)], ["summary", d(end), "-", after(end)], 5, 30),
            ("a January day", ["report", "--per", "day", "--from", d(january)],
             ["summary", d(january), "-", after(january)], 5, 30),
            ("a week", ["report", "--per", "day", "--from", d(week_from), "--to", d(end)],
             ["summary", d(week_from), "-", after(end)], None, 30),
            ("year per day", ["report", "--per", "day", "--from", d(year_from), "--to", d(end)],
             ["summary", d(year_from), "-", after(end)], 25, None),
            ("year total", ["report", "--per", "total", "--from", d(year_from), "--to", d(end)],
             ["summary", d(year_from), "-", after(end)], 15, None),
            ("year export (CSV / JSON)", ["entries", "export", "--from", d(year_from), "--to", d(end)],
             ["export"], 150, None),
        ]

        print(f"{intervals} intervals, {d(year_from)} to {d(end)}; median of {args.runs} runs (10th-90th percentile)")
        noise = timed(["/bin/true"], env, args.runs)
        print(f"process start-up (/bin/true): {fmt(noise)}\n")

        offline = {name: timed([kelo] + k, env, args.runs) for name, k, _, _, off in cases if off}
        peer = {name: timed([timew] + t, env, args.runs) for name, _, t, _, _ in cases if t}

        app = subprocess.Popen([hourlark, "--background"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            for _ in range(600):
                if subprocess.run([kelo, "--json", "focus", "stop"], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode != 3:
                    break
                time.sleep(0.1)
            online = {name: timed([kelo] + k, env, args.runs) for name, k, _, _, _ in cases}
        finally:
            subprocess.run([kelo, "app", "quit"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                app.wait(timeout=30)
            except subprocess.TimeoutExpired:
                app.kill()

        print(f"{'':26}{'Timewarrior':>30}{'kelo online':>30}{'kelo offline':>30}   ratio   targets")
        for name, _, t, on_target, off_target in cases:
            p, on, off = peer.get(name), online.get(name), offline.get(name)
            ratio = f"{p[0] / on[0]:6.1f}x" if p and on else "      "
            targets = []
            if on_target:
                targets.append(f"online < {on_target} ms" + (" ok" if on and on[0] < on_target else " MISSED"))
            if off_target:
                targets.append(f"offline < {off_target} ms" + (" ok" if off and off[0] < off_target else " MISSED"))
            print(f"{name:26}{fmt(p) if t else '':>30}{fmt(on):>30}{fmt(off) if off_target else '':>30}   "
                  f"{ratio}  {', '.join(targets)}")
        if peer.get("year per day") and online.get("year per day"):
            r = peer["year per day"][0] / online["year per day"][0]
            print(f"\nyear per day: Timewarrior's year / kelo's = {r:.1f}x (target >= 30x)")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
