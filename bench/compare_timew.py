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
90th percentile), the load average and the cost of starting /bin/true show
the machine's noise. Timewarrior, kelo online and /bin/true take turns run
by run, so a ratio (Timewarrior's median over kelo's) compares runs made
under the same load.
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


def timed_together(argvs, env, runs):
    """Median, 10th and 90th percentile wall time in ms of each command, None
    for one that failed. The commands take turns, run by run, so that a
    change in the machine's load weighs on each of them alike."""
    ok = []
    for argv in argvs:
        ok.append(all(subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                      .returncode == 0 for _ in range(2)))
    times = [[] for _ in argvs]
    for _ in range(runs):
        for argv, good, t in zip(argvs, ok, times):
            if not good:
                continue
            t0 = time.perf_counter()
            subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            t.append((time.perf_counter() - t0) * 1000)
    out = []
    for good, t in zip(ok, times):
        if not good:
            out.append(None)
            continue
        t.sort()
        q = statistics.quantiles(t, n=10) if len(t) >= 2 else [t[0]] * 9
        out.append((statistics.median(t), q[0], q[-1]))
    return out


def timed(argv, env, runs):
    return timed_together([argv], env, runs)[0]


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
        data = os.path.join(home, ".local/share/hourlark")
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
        # name, kelo arguments, Timewarrior arguments (or None), online target, offline target (ms), and
        # the least ratio to Timewarrior: the absolute targets at the peer's figures on a calm machine
        # (day 11.9 ms, year 811 ms, export 324 ms), kept when the machine is busy.
        cases = [
            ("status", ["status"], None, None, 30, None),
            ("a recent day", ["report", "--per", "day", "--from", d(end)], ["summary", d(end), "-", after(end)], 5, 30,
             2.4),
            ("a January day", ["report", "--per", "day", "--from", d(january)],
             ["summary", d(january), "-", after(january)], 5, 30, 2.4),
            ("a week", ["report", "--per", "day", "--from", d(week_from), "--to", d(end)],
             ["summary", d(week_from), "-", after(end)], None, 30, None),
            ("year per day", ["report", "--per", "day", "--from", d(year_from), "--to", d(end)],
             ["summary", d(year_from), "-", after(end)], 25, None, 30),
            ("year total", ["report", "--per", "total", "--from", d(year_from), "--to", d(end)],
             ["summary", d(year_from), "-", after(end)], 15, None, 54),
            ("year export (CSV / JSON)", ["entries", "export", "--from", d(year_from), "--to", d(end)],
             ["export"], 150, None, 2.2),
        ]

        print(f"{intervals} intervals, {d(year_from)} to {d(end)}; median of {args.runs} runs (10th-90th percentile)")
        print(f"load average before: {os.getloadavg()[0]:.1f}")
        offline = {name: timed([kelo] + k, env, args.runs) for name, k, _, _, off, _ in cases if off}

        app = subprocess.Popen([hourlark, "--background"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            for _ in range(600):
                if subprocess.run([kelo, "--json", "focus", "stop"], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode != 3:
                    break
                time.sleep(0.1)
            # Timewarrior, kelo online and /bin/true take turns, case by case,
            # so that each ratio compares runs made under the same load.
            online, peer, noise = {}, {}, []
            for name, k, t, _, _, _ in cases:
                argvs = [[kelo] + k, ["/bin/true"]] + ([[timew] + t] if t else [])
                got = timed_together(argvs, env, args.runs)
                online[name] = got[0]
                noise.append(got[1])
                if t:
                    peer[name] = got[2]
        finally:
            subprocess.run([kelo, "app", "quit"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                app.wait(timeout=30)
            except subprocess.TimeoutExpired:
                app.kill()

        true_ms = sorted(n[0] for n in noise if n)
        print(f"process start-up (/bin/true, beside each case): median {statistics.median(true_ms):.1f} ms, "
              f"{true_ms[0]:.1f}-{true_ms[-1]:.1f} across cases; load average after: {os.getloadavg()[0]:.1f}\n")
        print(f"{'':26}{'Timewarrior':>30}{'kelo online':>30}{'kelo offline':>30}   ratio   targets")
        for name, _, t, on_target, off_target, ratio_target in cases:
            p, on, off = peer.get(name), online.get(name), offline.get(name)
            ratio = p[0] / on[0] if p and on else None
            targets = []
            if ratio_target:
                targets.append(f"ratio >= {ratio_target}x" + (" ok" if ratio and ratio >= ratio_target else " MISSED"))
            if on_target:
                targets.append(f"online < {on_target} ms" + (" ok" if on and on[0] < on_target else " MISSED"))
            if off_target:
                targets.append(f"offline < {off_target} ms" + (" ok" if off and off[0] < off_target else " MISSED"))
            print(f"{name:26}{fmt(p) if t else '':>30}{fmt(on):>30}{fmt(off) if off_target else '':>30}   "
                  f"{f'{ratio:6.1f}x' if ratio else '       '}  {', '.join(targets)}")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
