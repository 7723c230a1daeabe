// The suggestion engine's panels that the settings screen places. These are
// the first, plain versions; the full panels replace them here.
import { useEffect, useRef, useState } from 'react';
import type { AiStatus } from '../foundation/types';
import { Segmented } from '../shared/controls/basic';

const THRESHOLD_MIN = 50;
const THRESHOLD_MAX = 100;
const COMMIT_DELAY_MS = 350;

const clamp = (n: number) => Math.min(THRESHOLD_MAX, Math.max(THRESHOLD_MIN, Math.round(n)));

/** The auto-accept threshold: a range and an exact field, saved 350 ms after the last move. */
export function ThresholdSlider({
  value,
  disabled,
  calibrated,
  onChange,
}: {
  value: number;
  disabled: boolean;
  calibrated: boolean;
  onChange: (value: number) => void;
}) {
  const [local, setLocal] = useState(value);
  const [text, setText] = useState(String(value));
  const [editing, setEditing] = useState(false);
  useEffect(() => {
    setLocal(value);
    setText(String(value));
  }, [value]);
  const latest = useRef(onChange);
  latest.current = onChange;
  useEffect(() => {
    if (local === value || editing) return;
    const timer = setTimeout(() => latest.current(local), COMMIT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [local, value, editing]);
  const leave = () => {
    const n = Number(text);
    const next = text.trim() === '' || !Number.isFinite(n) ? local : clamp(n);
    setLocal(next);
    setText(String(next));
    setEditing(false);
  };
  return (
    <div className={`flex items-center gap-3 ${disabled ? 'opacity-50' : ''}`}>
      <input
        type="range"
        aria-label="Auto-accept threshold"
        aria-valuetext={`${local}%`}
        min={THRESHOLD_MIN}
        max={THRESHOLD_MAX}
        step={1}
        value={local}
        disabled={disabled}
        onChange={(e) => {
          const n = clamp(Number(e.target.value));
          setLocal(n);
          setText(String(n));
        }}
        className="w-40 accent-[var(--accent)]"
      />
      <input
        type="number"
        aria-label="Auto-accept threshold exact value"
        min={THRESHOLD_MIN}
        max={THRESHOLD_MAX}
        value={text}
        disabled={disabled}
        onFocus={() => setEditing(true)}
        onChange={(e) => setText(e.target.value)}
        onBlur={leave}
        onKeyDown={(e) => e.key === 'Enter' && (e.target as HTMLInputElement).blur()}
        className="w-16 rounded-md border border-line-strong bg-inset-soft px-2 py-1 text-sm text-fg-strong"
      />
      <span className="text-sm text-fg-soft">%</span>
      <span className="text-xs text-fg-soft">
        ≥ {local}% <span className="text-fg-faint">{calibrated ? 'calibrated' : 'capped'}</span>
      </span>
    </div>
  );
}

function Unavailable({ error }: { error: string | null }) {
  return <p className="text-xs text-fg-soft">{error ?? 'Loading…'}</p>;
}

export function AiMetricsPanel({ metrics, error }: { metrics: unknown; status: AiStatus | null; error: string | null }) {
  if (!metrics) return <Unavailable error={error} />;
  return <p className="text-xs text-fg-soft">Metrics are recorded; their charts are not available yet.</p>;
}

export function PersonalModelPanel({
  status,
  onRetrain,
}: {
  metrics: unknown;
  status: AiStatus | null;
  onRetrain: () => void;
}) {
  const retrain = status?.retrain;
  return (
    <div className="space-y-2">
      {status?.retrainNote && <p className="text-xs text-fg-soft">{status.retrainNote}</p>}
      <button
        type="button"
        onClick={onRetrain}
        disabled={retrain === 'queued' || retrain === 'running' || status?.sidecar === 'unavailable'}
        className="rounded-md border border-line-strong px-3 py-1.5 text-sm text-fg hover:bg-surface disabled:opacity-40"
      >
        {retrain === 'queued' ? 'Retrain queued…' : retrain === 'running' ? 'Retraining…' : 'Retrain now'}
      </button>
    </div>
  );
}

const ENERGY_RANGES = [
  { value: 1, label: '24h' },
  { value: 7, label: '7d' },
  { value: 30, label: '30d' },
];

export function EnergyPanel({
  summary,
  loading,
  selectedDays,
  onRangeChange,
}: {
  summary: unknown;
  loading: boolean;
  selectedDays: number;
  onRangeChange: (days: number) => void;
  onReset: () => Promise<void>;
}) {
  return (
    <div className="space-y-3">
      <div className="flex items-center gap-3 text-xs text-fg-soft">
        Measured over the last {selectedDays === 1 ? '24 hours' : `${selectedDays} days`}
        <Segmented name="energy-benchmark-range" value={selectedDays} options={ENERGY_RANGES} onChange={onRangeChange} />
      </div>
      {!summary && (
        <p className="text-xs text-fg-soft">{loading ? 'Loading energy & battery telemetry…' : 'No energy telemetry recorded yet.'}</p>
      )}
    </div>
  );
}
