// Records for tests, whole as the program sends them, with the given fields over them.
import type {
  AiMetrics,
  AiStatus,
  BreakInfo,
  Category,
  Client,
  EnergySummary,
  Project,
  ThresholdPoint,
  TimeEntry,
  TrackedApp,
} from '../foundation/types';

/** A pending, categorised entry. */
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

export function makeCategory(fields: Partial<Category> & Pick<Category, 'id' | 'name'>): Category {
  return {
    color: '',
    description: null,
    aiPrompt: null,
    billableDefault: false,
    countsAsWork: true,
    archived: false,
    sort: 0,
    createdAt: 0,
    updatedAt: 0,
    deletedAt: null,
    ...fields,
  };
}

/** An active project without a client, budget or rate. */
export function makeProject(fields: Partial<Project> & Pick<Project, 'id' | 'name'>): Project {
  return {
    clientId: null,
    color: '',
    description: null,
    aiHints: null,
    status: 'active',
    dueDate: null,
    budgetKind: 'none',
    budgetValue: null,
    budgetPeriod: 'total',
    billableDefault: false,
    hourlyRate: null,
    createdAt: 0,
    updatedAt: 0,
    deletedAt: null,
    ...fields,
  };
}

export function makeClient(fields: Partial<Client> & Pick<Client, 'id' | 'name'>): Client {
  return {
    email: null,
    address: null,
    defaultRate: null,
    currency: null,
    notes: null,
    archivedAt: null,
    createdAt: 0,
    updatedAt: 0,
    deletedAt: null,
    ...fields,
  };
}

export function makeApp(fields: Partial<TrackedApp> & Pick<TrackedApp, 'id'>): TrackedApp {
  return {
    kind: 'app',
    identifier: fields.id,
    displayName: fields.id,
    defaultCategoryId: null,
    defaultProjectId: null,
    excluded: false,
    firstSeen: 0,
    lastSeen: 0,
    createdAt: 0,
    updatedAt: 0,
    deletedAt: null,
    ...fields,
  };
}

/** The worker with every model in place and nothing queued. */
export function makeAiStatus(fields: Partial<AiStatus> = {}): AiStatus {
  return {
    engine: 'full',
    llm: 'unavailable',
    embed: true,
    personalModel: true,
    sidecar: 'running',
    queued: 0,
    outcomes: 0,
    calibrated: true,
    retrain: 'idle',
    ...fields,
  };
}

/** A manual break that is still running. */
export function makeBreak(fields: Partial<BreakInfo> = {}): BreakInfo {
  return {
    id: 'b1',
    source: 'manual',
    label: 'Break',
    plannedMs: 300_000,
    startedAt: 0,
    endedAt: null,
    pausedTimers: [],
    resumedTimers: [],
    note: null,
    ...fields,
  };
}
