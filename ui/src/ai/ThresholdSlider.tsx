// The auto-accept threshold's control on the settings screen's AI section.
import { useEffect, useRef, useState } from 'react';
import type { AiMetrics } from '../foundation/types';
import { NumberInput } from '../shared/controls/inputs';
import { thresholdPreview } from './texts';

const THRESHOLD_MIN = 50;
const THRESHOLD_MAX = 100;
const COMMIT_DELAY_MS = 350;

const clamp = (n: number) => Math.min(THRESHOLD_MAX, Math.max(THRESHOLD_MIN, Math.round(n)));

const thumb =
  '[&::-webkit-slider-thumb]:size-4 [&::-webkit-slider-thumb]:appearance-none [&::-webkit-slider-thumb]:rounded-full ' +
  '[&::-webkit-slider-thumb]:border [&::-webkit-slider-thumb]:border-line-strong [&::-webkit-slider-thumb]:bg-white ' +
  '[&::-webkit-slider-thumb]:shadow [&::-moz-range-thumb]:size-4 [&::-moz-range-thumb]:rounded-full [&::-moz-range-thumb]:bg-white';

/** The auto-accept threshold: a range and an exact field, saved 350 ms after the last move, and what it would have done. */
export function ThresholdSlider({
  value,
  disabled,
  metrics,
  calibrated,
  onChange,
}: {
  value: number;
  disabled: boolean;
  metrics: AiMetrics | null;
  calibrated: boolean;
  onChange: (value: number) => void;
}) {
  const [local, setLocal] = useState(value);
  const [text, setText] = useState(String(value));
  const [editing, setEditing] = useState(false);
  // A new stored value is taken during the render, never in an effect: an
  // effect leaves one committed render where the old value looks like a move,
  // and on a busy page its save timer could fire first and store it back.
  const [stored, setStored] = useState(value);
  if (stored !== value) {
    setStored(value);
    setLocal(value);
    setText(String(value));
  }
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
  const filled = ((local - THRESHOLD_MIN) / (THRESHOLD_MAX - THRESHOLD_MIN)) * 100;
  return (
    <div className="space-y-2">
      <div className={`flex flex-wrap items-center gap-3 ${disabled ? 'opacity-50' : ''}`}>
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
          style={{ background: `linear-gradient(to right, var(--accent) ${filled}%, var(--bg-surface-2) ${filled}%)` }}
          className={`h-1.5 min-w-40 flex-1 cursor-pointer appearance-none rounded-full disabled:cursor-default ${thumb}`}
        />
        <span className="inline-flex items-center gap-1">
          <NumberInput
            variant="compact"
            aria-label="Auto-accept threshold exact value"
            min={THRESHOLD_MIN}
            max={THRESHOLD_MAX}
            value={text}
            disabled={disabled}
            onFocus={() => setEditing(true)}
            onChange={(e) => {
              setText(e.target.value);
              const n = Number(e.target.value);
              if (e.target.value.trim() !== '' && Number.isFinite(n)) setLocal(clamp(n));
            }}
            onBlur={leave}
            onKeyDown={(e) => e.key === 'Enter' && (e.target as HTMLInputElement).blur()}
            className="w-16"
          />
          <span className="text-sm text-fg-soft">%</span>
        </span>
        <span className="min-w-28 text-xs text-fg-soft tabular-nums">
          ≥ {local}%{' '}
          <span
            className={`ml-1 rounded-full border px-1.5 py-px text-[0.6875rem] ${
              calibrated ? 'border-accent/40 text-accent-text' : 'border-review/40 text-review'
            }`}
          >
            {calibrated ? 'calibrated' : 'capped'}
          </span>
        </span>
      </div>
      <p className="text-xs text-fg-soft" aria-live="polite">
        {thresholdPreview(local, metrics, calibrated)}
      </p>
    </div>
  );
}
