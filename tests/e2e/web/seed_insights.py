"""A month of reviewed suggestions, trained models and a week of energy
samples, written into a program's database while it is not running, so the
suggestion and energy panels of the settings screen have something to show."""

import json
import os
import random
import time
import uuid

DAY_MS = 86_400_000
HOUR_MS = 3_600_000
SAMPLE_MS = 15_000

# (engine, tier, raw confidence range, chance the user keeps it)
KINDS = [
    ("rules", "rule", (1.0, 1.0), 1.0),
    ("fallback", "personal", (0.55, 0.95), 0.8),
    ("full", "model", (0.5, 0.98), 0.7),
]


def _suggestions(db, rng, now):
    entries = 0
    for day in range(1, 27):
        for slot in range(rng.randrange(2, 5)):
            entries += 1
            entry = str(uuid.uuid4())
            start = now - day * DAY_MS + (9 + slot * 2) * HOUR_MS
            engine, tier, (lo, hi), keeps = rng.choices(KINDS, weights=(3, 2, 5))[0]
            raw = round(rng.uniform(lo, hi), 3)
            confidence = raw if engine == "rules" else min(raw, 0.97)
            roll = rng.random()
            if engine != "rules" and roll > keeps:
                outcome = "changed" if roll < keeps + (1 - keeps) * 0.6 else "rejected"
            else:
                outcome = "auto" if confidence >= 0.9 and rng.random() < 0.6 else "accepted"
            status = "pending" if rng.random() < 0.1 and outcome != "auto" else "approved"
            approved_by = None if status == "pending" else ("auto" if outcome == "auto" else
                                                            "rule" if engine == "rules" else "user")
            updated = start + HOUR_MS
            db.execute(
                "INSERT INTO time_entries (id, started_at, ended_at, description, status, approved_by,"
                " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                (entry, start, start + HOUR_MS, f"Seeded work {entries}", status, approved_by, start, updated))
            db.execute(
                "INSERT INTO suggestions (id, entry_id, field, confidence, raw_confidence, tier, engine,"
                " outcome, created_at, updated_at) VALUES (?, ?, 'category', ?, ?, ?, ?, ?, ?, ?)",
                (str(uuid.uuid4()), entry, confidence, None if engine == "rules" else raw, tier, engine,
                 None if status == "pending" else outcome, start, updated))


def _models(db, now, data_dir):
    curve = {"x": [0.5, 0.7, 0.85, 0.95], "y": [0.42, 0.63, 0.8, 0.93], "samples": 68}
    rows = [
        ("calibration", 5 * DAY_MS, 41, None, json.dumps({**curve, "samples": 41}), 0),
        ("calibration", 2 * DAY_MS, 68, None, json.dumps(curve), 1),
        ("category", 9 * DAY_MS, 52, 0.79, None, 0),
        ("category", 2 * DAY_MS, 96, 0.84, None, 1),
        ("project", 2 * DAY_MS, 61, 0.72, None, 1),
    ]
    for kind, age, examples, holdout, calibration, active in rows:
        model_id = str(uuid.uuid4())
        # A personal model has its folder under the data folder's ml folder:
        # one whose folder is gone is retired by the program.
        path = ""
        if calibration is None:
            path = os.path.join(data_dir, "ml", f"{kind}-{model_id}")
            os.makedirs(path, mode=0o700, exist_ok=True)
        db.execute(
            "INSERT INTO model_artifacts (id, kind, path, trained_at, n_examples, holdout_acc, calibration, active)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            (model_id, kind, path, now - age, examples, holdout, calibration, active))


def _energy(db, rng, now):
    # One sample every ten minutes over the week, busier while the AI worker ran.
    t = now - 7 * DAY_MS
    while t < now - 10 * 60_000:
        ai = rng.random() < 0.15
        watts = round(rng.uniform(1.1, 2.6) if ai else rng.uniform(0.18, 0.55), 3)
        impact = "low" if watts < 0.5 else "medium" if watts < 2 else "high"
        db.execute(
            "INSERT INTO energy_samples (sampled_at, duration_ms, cpu_time_ms, energy_nj, power_watts,"
            " impact_level, ai_active, on_battery, battery_level) VALUES (?, ?, ?, ?, ?, ?, ?, 0, NULL)",
            (t, SAMPLE_MS, int(watts * 60), int(watts * SAMPLE_MS * 1_000_000), watts, impact, int(ai)))
        t += 10 * 60_000


def seed_insights(home):
    rng = random.Random(11)
    now = int(time.time() * 1000)
    with home.db() as db:
        _suggestions(db, rng, now)
        _models(db, now, home.data_dir)
        _energy(db, rng, now)
