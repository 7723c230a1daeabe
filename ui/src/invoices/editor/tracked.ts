// The rules of "Add tracked time": the periods and their spans, the project
// choices, and the line that sums up the selection.
import { addDays, addMonths, startOfDay } from '../../shared/dates';
import { centsText, hundredthsText } from '../money';
import type { BillableEntry } from '../types';

export type TrackedPeriod = 'all' | 'month' | 'last' | 'range';
export const PERIODS: { label: string; value: TrackedPeriod }[] = [
  { label: 'All time', value: 'all' },
  { label: 'This month', value: 'month' },
  { label: 'Last month', value: 'last' },
  { label: 'Date range', value: 'range' },
];

/** Local days "YYYY-MM-DD", both included; either may be empty (open). */
export interface DayRange {
  from: string;
  to: string;
}

const dayStart = (key: string) => {
  const [y, m, d] = key.split('-').map(Number);
  return new Date(y, m - 1, d).getTime();
};

export function periodSpan(period: TrackedPeriod, now: Date, range: DayRange = { from: '', to: '' }): [number, number] {
  const tomorrow = addDays(startOfDay(now), 1).getTime();
  if (period === 'all') return [0, tomorrow];
  if (period === 'range') {
    const start = range.from ? dayStart(range.from) : 0;
    const end = range.to ? addDays(new Date(dayStart(range.to)), 1).getTime() : tomorrow;
    return [start, Math.max(start, end)];
  }
  const thisMonth = addMonths(now, 0).getTime();
  return period === 'month' ? [thisMonth, tomorrow] : [addMonths(now, -1).getTime(), thisMonth];
}

export function selectionStatus(chosen: BillableEntry[]): string {
  const hundredths = chosen.reduce((s, e) => s + e.quantityHundredths, 0);
  const cents = chosen.reduce((s, e) => s + (e.amountCents ?? 0), 0);
  const unrated = chosen.filter((e) => e.rateCents === null).length;
  const tail = unrated > 0 ? ` · ${unrated} without a rate (set one on the project or client, or type it on the line)` : '';
  return `${chosen.length} selected · ${hundredthsText(hundredths)} h · ${centsText(cents)}${tail}`;
}

export interface PickerChoice {
  value: string;
  label: string;
}

/**
 * The project picker's choices: the projects of the entries in order of first
 * appearance, and the project the dialog was opened on (named from the
 * catalog) even when none of its entries is in the period.
 */
export function projectChoices(
  entries: BillableEntry[],
  initialProjectId: string,
  projectNames: ReadonlyMap<string, string>,
): PickerChoice[] {
  const seen = new Map<string, string>();
  for (const e of entries) if (!seen.has(e.projectId)) seen.set(e.projectId, e.projectName);
  const initialName = projectNames.get(initialProjectId);
  if (initialProjectId && !seen.has(initialProjectId) && initialName !== undefined) seen.set(initialProjectId, initialName);
  return [...seen].map(([value, label]) => ({ value, label }));
}

/** The entries shown under the project filter, grouped by project in the choices' order. */
export function trackedGroups(entries: BillableEntry[], projects: PickerChoice[], shownProject: string) {
  const visible = entries.filter((e) => shownProject === '' || e.projectId === shownProject);
  const groups = projects
    .map((p) => ({ ...p, entries: visible.filter((e) => e.projectId === p.value) }))
    .filter((g) => g.entries.length > 0);
  return { visible, groups };
}

export type TrackedGroup = ReturnType<typeof trackedGroups>['groups'][number];
