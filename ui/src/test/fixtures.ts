// Records for tests: a pending, categorised entry with the given fields over it.
import type { AiMetrics, EnergySummary, ThresholdPoint, TimeEntry } from '../foundation/types';

export function makeEntry(fields: Partial<TimeEntry>): TimeEntry {
  return {
    id: 'e1',
    startedAt: 0,
    endedAt: 1000,
    description: '',
    categoryId: 'c1',
    projectId: null,
    status: 'pending',
    approvedBy: null,
    source: 'auto',
    billable: false,
    invoiceId: null,
    createdAt: 0,
    updatedAt: 0,
    deletedAt: null,
    descriptionOrigin: 'auto',
    ...fields,
  };
}

/** Metrics of a 30-day window; `points` sets a threshold percent's [autoApproved, wrong]. */
export function makeMetrics(over: Partial<AiMetrics> = {}, points: Partial<Record<number, [number, number]>> = {}): AiMetrics {
  const thresholds: ThresholdPoint[] = Array.from({ length: 51 }, (_, i) => {
    const [autoApproved, wrong] = points[50 + i] ?? [0, 0];
    return { percent: 50 + i, autoApproved, wrong };
  });
  return {
    days: 30,
    entries: 40,
    decided: 30,
    autoApproved: 12,
    reviewed: 25,
    accepted: 20,
    changed: 3,
    rejected: 2,
    tiers: { rule: 10, personal: 5, model: 15 },
    calibration: { bins: [], samples: 0, history: [] },
    thresholds,
    models: { category: [], project: [], newLabels: 0, retrainAfter: 20 },
    ...over,
  };
}

export function makeEnergy(fields: Partial<EnergySummary> = {}): EnergySummary {
  return {
    currentImpact: 'medium',
    currentPowerWatts: 1.234,
    baselinePowerWatts: 0.8,
    peakPowerWatts: 3.456,
    impactDescription: 'About 1.5x your baseline',
    batteryUsedPct: 0.125,
    batteryUsedMwh: 87.45,
    totalEnergyJoules: 314.8,
    totalCpuTimeMs: 12_345,
    aiEnergyPct: 12.3,
    onBattery: false,
    currentBatteryPct: null,
    samplesCount: 480,
    windowDays: 7,
    ...fields,
  };
}
