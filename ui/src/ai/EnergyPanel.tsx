// The program's energy use and battery impact over a chosen window, with a reset of the recorded samples.
import { useState, type ReactNode } from 'react';
import type { EnergySummary } from '../foundation/types';
import { Segmented, StatCard } from '../shared/controls/basic';
import { ConfirmDialog } from '../shared/controls/dialogs';
import { Tooltip } from '../shared/controls/Tooltip';
import { Badge } from '../settings/rows';
import { Button } from '../shared/controls/Button';

const ENERGY_RANGES = [
  { value: 1, label: '24h' },
  { value: 7, label: '7d' },
  { value: 30, label: '30d' },
];

const IMPACTS = {
  low: { label: 'Low', tone: 'accent' },
  medium: { label: 'Medium', tone: 'review' },
  high: { label: 'High', tone: 'danger' },
} as const;

/** A number with fixed decimals; a value the program could not measure (null) reads as 0. */
export const fixed = (n: number | null | undefined, digits: number) => (Number.isFinite(n) ? (n as number) : 0).toFixed(digits);

export const windowText = (days: number) => (days === 1 ? '24 hours' : `${days} days`);

function Line({ title, detail, children }: { title: string; detail: string; children: ReactNode }) {
  return (
    <div className="flex items-center gap-4">
      <div className="min-w-0 flex-1">
        <div className="text-sm text-fg-strong">{title}</div>
        <div className="mt-0.5 text-xs text-fg-soft">{detail}</div>
      </div>
      <div className="flex shrink-0 items-center gap-2 text-sm text-fg-strong tabular-nums">{children}</div>
    </div>
  );
}

export function EnergyPanel({
  summary,
  loading,
  selectedDays,
  onRangeChange,
  onReset,
}: {
  summary: EnergySummary | null;
  loading: boolean;
  selectedDays: number;
  onRangeChange: (days: number) => void;
  onReset: () => Promise<void>;
}) {
  const [confirming, setConfirming] = useState(false);
  const [resetting, setResetting] = useState(false);
  if (!summary)
    return (
      <p className="py-2 text-xs text-fg-soft">{loading ? 'Loading energy & battery telemetry…' : 'No energy telemetry recorded yet.'}</p>
    );
  const impact = IMPACTS[summary.currentImpact as keyof typeof IMPACTS] ?? IMPACTS.low;
  const ai = Math.min(100, Math.max(0, summary.aiEnergyPct ?? 0));
  const rest = Math.max(0, 100 - ai);
  const battery = summary.onBattery
    ? `Running on battery (${summary.currentBatteryPct === null ? 'discharging' : `${Math.round(summary.currentBatteryPct)}%`})`
    : summary.currentBatteryPct === null
      ? 'No battery found'
      : 'Connected to power (AC)';
  const reset = async () => {
    setResetting(true);
    try {
      await onReset();
    } catch {
      // The host shows the failure as the section's error; the dialog closes either way.
    } finally {
      setResetting(false);
      setConfirming(false);
    }
  };
  return (
    <div className="space-y-4">
      <Line title="Current energy impact" detail={summary.impactDescription}>
        <Badge tone={impact.tone}>{impact.label}</Badge>
        <span>{fixed(summary.currentPowerWatts, 2)} W</span>
      </Line>
      <Line title="Battery consumed" detail={`${battery} · Estimated from the CPU time of Hourlark & AI sidecar`}>
        <span className="flex flex-col items-end leading-tight">
          <span>~{fixed(summary.batteryUsedPct, 2)}%</span>
          <span className="text-xs text-fg-soft">~{fixed(summary.batteryUsedMwh, 1)} mWh</span>
        </span>
      </Line>
      <div className="space-y-3 border-t border-line pt-4">
        <div className="flex flex-wrap items-center gap-3">
          <div className="min-w-0 flex-1">
            <div className="text-sm text-fg-strong">Energy telemetry & benchmarks</div>
            <div className="mt-0.5 text-xs text-fg-soft">Measured over the last {windowText(selectedDays)}</div>
          </div>
          <Segmented name="energy-benchmark-range" value={selectedDays} options={ENERGY_RANGES} onChange={onRangeChange} />
        </div>
        <div className="flex h-2.5 w-full gap-[2px] overflow-hidden rounded-full bg-surface-strong">
          {ai > 0 && (
            <Tooltip text={`On-device AI classification: ${ai.toFixed(1)}%`}>
              <div data-part="ai" className="h-full bg-tier-model" style={{ width: `${ai}%` }} />
            </Tooltip>
          )}
          {rest > 0 && (
            <Tooltip text={`Ambient tracking & UI: ${rest.toFixed(1)}%`}>
              <div data-part="rest" className="h-full flex-1 bg-tier-rule" />
            </Tooltip>
          )}
        </div>
        <div className="flex flex-wrap gap-x-4 gap-y-1 text-xs text-fg-soft">
          <span className="inline-flex items-center gap-1.5">
            <span aria-hidden className="inline-block size-2 rounded-full bg-tier-model" />
            On-device AI classification: <span className="text-fg-muted tabular-nums">{ai.toFixed(1)}%</span>
          </span>
          <span className="inline-flex items-center gap-1.5">
            <span aria-hidden className="inline-block size-2 rounded-full bg-tier-rule" />
            Ambient tracking: <span className="text-fg-muted tabular-nums">{rest.toFixed(1)}%</span>
          </span>
        </div>
        <div className="grid grid-cols-2 gap-2 sm:grid-cols-4">
          <StatCard
            label="Baseline"
            value={`${fixed(summary.baselinePowerWatts, 2)} W`}
            sub={`Peak: ${fixed(summary.peakPowerWatts, 2)} W`}
          />
          <StatCard label="AI Energy Share" value={`${fixed(summary.aiEnergyPct, 1)}%`} sub="Classification & training" />
          <StatCard
            label="Total Energy"
            value={`${fixed(summary.totalEnergyJoules, 1)} J`}
            sub={`${(summary.totalCpuTimeMs / 1000).toFixed(1)}s CPU`}
          />
          <StatCard label="Samples" value={summary.samplesCount} sub="15s interval" />
        </div>
      </div>
      <div className="flex items-center gap-4 border-t border-line pt-4">
        <p className="min-w-0 flex-1 text-xs text-fg-soft">Telemetry persists in SQLite across restarts for repeatable benchmarks.</p>
        <Button variant="plain" disabled={resetting || summary.samplesCount === 0} onClick={() => setConfirming(true)}>
          Reset benchmark…
        </Button>
      </div>
      {confirming && (
        <ConfirmDialog
          title="Reset energy telemetry?"
          text="This clears recorded energy telemetry and resets the benchmark baseline. Your time entries, categories, and AI personal models are unaffected."
          confirmLabel="Reset telemetry"
          onConfirm={() => void reset()}
          onCancel={() => setConfirming(false)}
        />
      )}
    </div>
  );
}
