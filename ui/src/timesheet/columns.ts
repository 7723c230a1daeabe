// Which optional columns My Timesheet shows, remembered across restarts.
import { readStored, STORAGE_KEYS, writeStored } from '../foundation/storage';

export interface Columns {
  project: boolean;
  category: boolean;
  billable: boolean;
}

export const DEFAULT_COLUMNS: Columns = { project: true, category: true, billable: true };

/** The stored flags over the defaults; anything unreadable gives the defaults. */
export function readColumns(): Columns {
  const out = { ...DEFAULT_COLUMNS };
  try {
    const parsed: unknown = JSON.parse(readStored(STORAGE_KEYS.timesheetColumns) ?? '{}');
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return out;
    for (const key of Object.keys(out) as (keyof Columns)[]) {
      const value = (parsed as Record<string, unknown>)[key];
      if (typeof value === 'boolean') out[key] = value;
    }
  } catch {
    // unreadable: the defaults
  }
  return out;
}

export function writeColumns(columns: Columns): void {
  writeStored(STORAGE_KEYS.timesheetColumns, JSON.stringify(columns));
}
