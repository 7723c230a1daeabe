#!/usr/bin/python3
"""Idle CPU of the capture loop, run by hand (not by the tests): hourlark
started in the background (no window shown) on a private X server with a
window manager and one terminal in front, left alone for a while; the CPU
time of its "capture" thread (and of the whole process, for reference) over
that time, as a share of one core. Target: under 0.2 % of one core.

    bench/capture_idle_cpu.py --build build [--seconds 60]

Sources it runs: X11 (Xvfb + openbox + xterm). The Wayland families
(wlroots, KWin, GNOME) are measured in-process by desktop_idle_cpu_bench.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(stat_path):
    """utime + stime of a /proc stat file, in seconds."""
    with open(stat_path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def thread_stat(pid, name):
    for tid in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{tid}/comm") as f:
            if f.read().strip() == name:
                return f"/proc/{pid}/task/{tid}/stat"
    return None


def wait_for(predicate, timeout=30):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise SystemExit("timed out")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    hourlark = os.path.abspath(os.path.join(args.build, "src", "hourlark"))
    kelo = os.path.abspath(os.path.join(args.build, "cli", "kelo"))

    root = tempfile.mkdtemp(prefix="hourlark-idle-cpu-")
    env = dict(os.environ)
    env["HOME"] = os.path.join(root, "home")
    env["XDG_CONFIG_HOME"] = os.path.join(root, "config")
    env["XDG_DATA_HOME"] = os.path.join(root, "data")
    env["XDG_CACHE_HOME"] = os.path.join(root, "cache")
    env["XDG_RUNTIME_DIR"] = os.path.join(root, "runtime")
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        os.makedirs(env[name], mode=0o700, exist_ok=True)
    env.pop("WAYLAND_DISPLAY", None)
    env["XDG_SESSION_TYPE"] = "x11"

    procs = []
    try:
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                pass_fds=(write,), stderr=subprocess.DEVNULL)
        procs.append(xvfb)
        os.close(write)
        env["DISPLAY"] = ":" + os.read(read, 16).decode().strip()
        procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=env, stderr=subprocess.DEVNULL))
        wait_for(lambda: subprocess.run(["xdotool", "get_desktop"], env=env, capture_output=True).returncode == 0)
        procs.append(subprocess.Popen(["xterm", "-T", "idle", "-e", "sleep 3600"], env=env, stderr=subprocess.DEVNULL))
        wait_for(lambda: subprocess.run(["xdotool", "search", "--sync", "--name", "idle", "windowactivate", "--sync"],
                                        env=env, capture_output=True).returncode == 0)
        app = subprocess.Popen(["dbus-run-session", "--", hourlark, "--background"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(app)
        # Our own program: the child of this session, never another hourlark on the machine.
        pid = wait_for(lambda: subprocess.run(["pgrep", "-P", str(app.pid), "-x", "hourlark"], capture_output=True,
                                              text=True).stdout.strip())
        subprocess.run([kelo, "settings", "set", "trackingHours.enabled", "false"], env=env, capture_output=True)
        capture = wait_for(lambda: thread_stat(pid, "capture"))
        # Settled: the first segment is open and start-up work is done.
        time.sleep(10)
        start = time.monotonic()
        capture_before, process_before = cpu_seconds(capture), cpu_seconds(f"/proc/{pid}/stat")
        time.sleep(args.seconds)
        elapsed = time.monotonic() - start
        capture_cpu = cpu_seconds(capture) - capture_before
        process_cpu = cpu_seconds(f"/proc/{pid}/stat") - process_before
        print(f"source X11, {elapsed:.0f} s idle, window hidden")
        print(f"capture thread: {capture_cpu:.3f} s CPU = {100 * capture_cpu / elapsed:.3f} % of one core "
              f"(target < 0.2 %)")
        print(f"whole process:  {process_cpu:.3f} s CPU = {100 * process_cpu / elapsed:.3f} % of one core")
        return 0 if capture_cpu / elapsed < 0.002 else 1
    finally:
        for p in reversed(procs):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
