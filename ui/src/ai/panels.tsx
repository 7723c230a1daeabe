// The suggestion engine's panels that the settings screen places: the
// auto-accept threshold, how the suggestions are doing, and the personal model.
import { useEffect, useRef, useState } from 'react';
import type { AiMetrics, AiStatus, CalibrationBin } from '../foundation/types';
import { StatCard } from '../shared/controls/basic';
import { countText, percentText } from '../shared/format';
import { calibrationNote, formatShare, modelLine, thresholdPreview } from './texts';
import { Button } from '../shared/controls/Button';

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
          <input
            type="number"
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
            className="w-16 rounded-md border border-line-strong bg-inset-soft px-2 py-1 text-sm text-fg-strong tabular-nums"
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

function Heading({ children, aside }: { children: string; aside?: string }) {
  return (
    <div className="flex items-baseline gap-3">
      <h3 className="text-xs font-semibold tracking-wide text-fg-muted uppercase">{children}</h3>
      {aside && <span className="ml-auto text-xs text-fg-soft tabular-nums">{aside}</span>}
    </div>
  );
}

const TIERS = [
  { key: 'rule', label: 'Rules', colour: 'var(--tier-rule)' },
  { key: 'personal', label: 'Personal', colour: 'var(--tier-personal)' },
  { key: 'model', label: 'Model', colour: 'var(--tier-model)' },
] as const;

type TierKey = (typeof TIERS)[number]['key'];

/** Who produced the suggestions, one segment per tier as wide as its count. */
export function TierBar({ tiers }: { tiers: AiMetrics['tiers'] }) {
  const [hovered, setHovered] = useState<TierKey | null>(null);
  const total = tiers.rule + tiers.personal + tiers.model;
  if (total === 0) return <p className="text-xs text-fg-soft">No decisions in this period yet.</p>;
  const shown = TIERS.find((t) => t.key === hovered);
  return (
    <div className="space-y-2">
      <div className="flex h-2.5 w-full gap-[2px]" onMouseLeave={() => setHovered(null)}>
        {TIERS.filter((t) => tiers[t.key] > 0).map((t) => (
          <div
            key={t.key}
            role="img"
            aria-label={`${t.label}: ${countText(tiers[t.key], 'decision')}`}
            data-tier={t.key}
            onMouseEnter={() => setHovered(t.key)}
            className="h-full rounded-sm transition-opacity first:rounded-l-full last:rounded-r-full"
            style={{
              flex: `${tiers[t.key]} 1 0`,
              minWidth: 4,
              background: t.colour,
              opacity: hovered && hovered !== t.key ? 0.35 : 1,
            }}
          />
        ))}
      </div>
      <div className="flex flex-wrap items-center gap-x-4 gap-y-1 text-xs text-fg-soft">
        {TIERS.map((t) => (
          <span key={t.key} className="inline-flex items-center gap-1.5">
            <span aria-hidden className="inline-block size-2 rounded-full" style={{ background: t.colour }} />
            {t.label} <span className="text-fg-muted tabular-nums">{formatShare(tiers[t.key], total)}</span>
          </span>
        ))}
        <span className="ml-auto text-fg-muted tabular-nums">
          {shown ? `${shown.label}: ${countText(tiers[shown.key], 'decision')}` : `of ${countText(total, 'decision')}`}
        </span>
      </div>
    </div>
  );
}

// The chart's drawing: 300 × 190 with the plot from 34 to 290 across and 10 to 162 down.
const W = 300;
const H = 190;
const LEFT = 34;
const RIGHT = 290;
const TOP = 10;
const BOTTOM = 162;
const px = (v: number) => LEFT + v * (RIGHT - LEFT);
const py = (v: number) => BOTTOM - v * (BOTTOM - TOP);
const TICKS = [0, 0.25, 0.5, 0.75, 1];

/** Shown confidence against how often it was accepted, one dot per tenth of the range. */
export function CalibrationChart({ bins }: { bins: CalibrationBin[] }) {
  const [hovered, setHovered] = useState<number | null>(null);
  const largest = Math.max(1, ...bins.map((b) => b.count));
  const tip = hovered === null ? undefined : bins[hovered];
  return (
    <div className="relative w-full max-w-[420px] shrink-0" onMouseLeave={() => setHovered(null)}>
      <svg
        viewBox={`0 0 ${W} ${H}`}
        role="img"
        aria-label="Calibration: displayed confidence against actual accept rate"
        className="block h-auto w-full"
      >
        {TICKS.map((t) => (
          <g key={t}>
            <line x1={LEFT} x2={RIGHT} y1={py(t)} y2={py(t)} stroke="var(--line)" />
            <text x={LEFT - 4} y={py(t) + 3} textAnchor="end" fontSize={8.5} fill="var(--fg-soft)">
              {percentText(t)}
            </text>
            <text x={px(t)} y={BOTTOM + 11} textAnchor="middle" fontSize={8.5} fill="var(--fg-soft)">
              {percentText(t)}
            </text>
          </g>
        ))}
        <line x1={px(0)} y1={py(0)} x2={px(1)} y2={py(1)} stroke="var(--fg-faint)" strokeDasharray="4 3" />
        <text x={px(0.2)} y={py(0.08)} fontSize={8} fill="var(--fg-faint)" transform={`rotate(-30.7 ${px(0.2)} ${py(0.08)})`}>
          perfect calibration
        </text>
        <text x={(LEFT + RIGHT) / 2} y={H - 3} textAnchor="middle" fontSize={9} fill="var(--fg-muted)">
          Shown confidence
        </text>
        <text
          x={9}
          y={(TOP + BOTTOM) / 2}
          textAnchor="middle"
          fontSize={9}
          fill="var(--fg-muted)"
          transform={`rotate(-90 9 ${(TOP + BOTTOM) / 2})`}
        >
          Accepted
        </text>
        {bins.map((b, i) => {
          const x = px(b.predicted);
          const y = py(b.actual);
          const faded = hovered !== null && hovered !== i;
          return (
            <g key={b.lo} data-bin={b.lo}>
              <circle cx={x} cy={y} r={4 + 5 * Math.sqrt(b.count / largest)} fill="var(--accent)" fillOpacity={faded ? 0.35 : 0.9} />
              <circle cx={x} cy={y} r={12} fill="transparent" onMouseEnter={() => setHovered(i)} />
            </g>
          );
        })}
      </svg>
      {tip && (
        <div
          role="tooltip"
          className="pointer-events-none absolute z-10 -translate-x-1/2 -translate-y-full rounded-md border border-line-strong bg-panel px-2 py-1 text-xs whitespace-nowrap text-fg shadow-lg"
          style={{ left: `${(px(tip.predicted) / W) * 100}%`, top: `calc(${(py(tip.actual) / H) * 100}% - 14px)` }}
        >
          <div className="font-medium text-fg-strong">
            Shown {percentText(tip.lo)}–{percentText(tip.hi)}
          </div>
          <div className="text-fg-soft">
            {countText(tip.count, 'suggestion')} · {percentText(tip.actual)} accepted
          </div>
        </div>
      )}
      <table className="sr-only">
        <caption>Calibration by shown confidence</caption>
        <thead>
          <tr>
            <th>Shown</th>
            <th>Suggestions</th>
            <th>Average shown</th>
            <th>Accepted</th>
          </tr>
        </thead>
        <tbody>
          {bins.map((b) => (
            <tr key={b.lo}>
              <td>
                {percentText(b.lo)}–{percentText(b.hi)}
              </td>
              <td>{b.count}</td>
              <td>{percentText(b.predicted)}</td>
              <td>{percentText(b.actual)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

const CHART_NOTES = [
  'Each dot groups suggestions shown at a similar confidence. Its height is how many of them you accepted; bigger dots hold more suggestions.',
  'On the dashed line, a shown 90% was accepted 9 times in 10. Below it, suggestions were overconfident; above it, underconfident.',
  'The curve refits as you review, so these dots drift toward the line over time.',
];

/** How the suggestions did over the window: acceptance, who decided, and calibration. */
export function EffectivenessPanel({ metrics, status }: { metrics: AiMetrics; status: AiStatus | null }) {
  const { calibration } = metrics;
  return (
    <div className="space-y-5">
      <div className="grid grid-cols-3 gap-2">
        <StatCard
          label="Acceptance"
          value={formatShare(metrics.accepted, metrics.reviewed)}
          sub={`${metrics.accepted} of ${countText(metrics.reviewed, 'review')}`}
        />
        <StatCard
          label="Auto-approved"
          value={formatShare(metrics.autoApproved, metrics.decided)}
          sub={`${metrics.autoApproved} of ${metrics.decided} decided entries`}
        />
        <StatCard
          label="Changed"
          value={formatShare(metrics.changed, metrics.reviewed)}
          sub={`${metrics.changed} changed · ${metrics.rejected} rejected`}
        />
      </div>
      <div className="space-y-2">
        <Heading>Who decided</Heading>
        <TierBar tiers={metrics.tiers} />
      </div>
      <div className="space-y-2">
        <Heading aside={calibration.expectedError === undefined ? undefined : `avg gap ${Math.round(calibration.expectedError * 100)} pts`}>
          Calibration: shown vs accepted
        </Heading>
        <p className="text-xs text-fg-soft">{calibrationNote(metrics, status)}</p>
        {calibration.samples === 0 ? (
          <p className="rounded-md border border-dashed border-line-strong px-3 py-4 text-center text-xs text-fg-soft">
            No reviewed model suggestions in the last {metrics.days} days yet. Rule matches are certain, so they aren't charted.
          </p>
        ) : (
          <div className="flex flex-wrap items-center gap-x-6 gap-y-3">
            <CalibrationChart bins={calibration.bins} />
            <ul className="min-w-48 flex-1 list-none space-y-2 text-xs text-fg-soft">
              {CHART_NOTES.map((n) => (
                <li key={n}>{n}</li>
              ))}
            </ul>
          </div>
        )}
      </div>
    </div>
  );
}

/** The personal classifiers: what is trained, when it retrains, and a button to retrain now. */
export function PersonalModelPanel({
  metrics,
  status,
  onRetrain,
}: {
  metrics: AiMetrics;
  status: AiStatus | null;
  onRetrain: () => void;
}) {
  const { models } = metrics;
  const retrain = status?.retrain;
  return (
    <div className="space-y-3">
      <ul className="list-none space-y-1 text-sm text-fg">
        <li>{modelLine('Category model', models.category)}</li>
        <li>{modelLine('Project model', models.project)}</li>
      </ul>
      <p className="text-xs text-fg-soft">
        Retrains in the background after {models.retrainAfter} new reviews or nightly, only while this computer is idle and on power.
        A new model replaces the old one only if it does at least as well on held-out entries. {countText(models.newLabels, 'new review')}{' '}
        since the last training.
      </p>
      {status?.retrainNote && (
        <p role="status" className="text-xs text-fg-muted">
          {status.retrainNote}
        </p>
      )}
      <Button variant="plain"
        onClick={onRetrain}
        disabled={retrain === 'queued' || retrain === 'running' || status?.sidecar === 'unavailable'}>
        {retrain === 'queued' ? 'Retrain queued…' : retrain === 'running' ? 'Retraining…' : 'Retrain now'}
      </Button>
    </div>
  );
}
