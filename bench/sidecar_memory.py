#!/usr/bin/python3
"""Resident memory of the learning sidecar after it retrained, run by hand:
starts hourlark-ml, asks it to train a personal model on a generated dataset
of --rows titles, and reads the sidecar's resident size (VmRSS) once the reply
is in, and the peak of the process that trained (VmHWM of the sidecar, or of
its training copy, read from the kernel's accounting of its children).

Target: the resident sidecar stays under 50 MB after training.

    bench/sidecar_memory.py --sidecar build/sidecar/hourlark-ml [--rows 60000]
"""

import argparse
import json
import os
import random
import resource
import subprocess
import sys
import tempfile
import time

TARGET_MB = 50


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def dataset(path, rows):
    rng = random.Random(7)
    words = [f"w{rng.randrange(40000)}" for _ in range(20000)]
    labels = [f"label{i}" for i in range(12)]
    with open(path, "w") as f:
        for i in range(rows):
            label = labels[i % len(labels)]
            text = " ".join(rng.choice(words) for _ in range(rng.randrange(4, 14))) + f" {label}"
            f.write(json.dumps({"text": text, "label": label, "holdout": i % 10 == 0}) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sidecar", default="build/sidecar/hourlark-ml")
    parser.add_argument("--rows", type=int, default=60000)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "rows.jsonl")
        dataset(data, args.rows)
        child = subprocess.Popen([args.sidecar], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        started = time.monotonic()
        child.stdin.write(json.dumps({"id": 1, "m": "train", "p": {"dataset": data, "out": os.path.join(tmp, "m")}})
                          + "\n")
        child.stdin.flush()
        reply = json.loads(child.stdout.readline())
        took = time.monotonic() - started
        rss = status_kb(child.pid, "VmRSS") / 1024
        peak_self = status_kb(child.pid, "VmHWM") / 1024
        child.stdin.close()
        child.wait(30)
        # The training copy is the sidecar's child, not ours: its peak shows in
        # the sidecar's own accounting only; report the larger of the two.
        peak_children = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
        if "r" not in reply:
            print(f"training failed: {reply}")
            return 1
        print(json.dumps({
            "rows": args.rows,
            "train_s": round(took, 2),
            "resident_after_training_mb": round(rss, 1),
            "peak_of_the_sidecar_process_mb": round(peak_self, 1),
            "peak_of_any_descendant_mb": round(peak_children, 1),
            "target_resident_mb": TARGET_MB,
        }, indent=2))
    return 0 if rss < TARGET_MB else 2


if __name__ == "__main__":
    sys.exit(main())
