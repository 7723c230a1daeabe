// The analysis log: sorting by a column and the window of rows to draw.
import type { TimeEntry } from '../foundation/types';
import { entryDuration, entryStatus } from '../shared/entries';

export type LogColumn = 'when' | 'description' | 'category' | 'project' | 'app' | 'status' | 'duration';
export interface LogSort {
  column: LogColumn;
  descending: boolean;
}

export const LOG_ROW_HEIGHT = 34;
export const LOG_OVERSCAN = 8;
export const LOG_CAP = 5000;

export const INITIAL_SORT: LogSort = { column: 'when', descending: true };

/** The sort after clicking a header: the same header flips, a new one starts in its natural direction. */
export function nextSort(current: LogSort, column: LogColumn): LogSort {
  if (current.column === column) return { column, descending: !current.descending };
  return { column, descending: column === 'when' || column === 'duration' };
}

// A missing name sorts after letters.
const MISSING = '~';

export function sortLog(
  entries: TimeEntry[],
  sort: LogSort,
  names: { category: (id: string) => string | undefined; project: (id: string) => string | undefined },
  now: number,
): TimeEntry[] {
  const key = (e: TimeEntry): string | number => {
    switch (sort.column) {
      case 'when':
        return e.startedAt;
      case 'description':
        return e.description.toLowerCase();
      case 'category':
        return (e.categoryId && names.category(e.categoryId)) || MISSING;
      case 'project':
        return (e.projectId && names.project(e.projectId)) || MISSING;
      case 'app':
        return e.dominantApp || MISSING;
      case 'status':
        return entryStatus(e);
      case 'duration':
        return entryDuration(e, now);
    }
  };
  const keyed = entries.map((e) => ({ e, k: key(e) }));
  const sign = sort.descending ? -1 : 1;
  keyed.sort((a, b) => (a.k < b.k ? -sign : a.k > b.k ? sign : 0));
  return keyed.map((x) => x.e);
}

/** The rows to draw, [first, end): those in view plus the overscan above and below. */
export function visibleRows(scrollTop: number, viewport: number, count: number): { first: number; end: number } {
  const first = Math.max(0, Math.floor(scrollTop / LOG_ROW_HEIGHT) - LOG_OVERSCAN);
  const end = Math.min(count, Math.ceil((scrollTop + viewport) / LOG_ROW_HEIGHT) + LOG_OVERSCAN);
  return { first, end: Math.max(first, end) };
}

export function statusBadge(entry: TimeEntry): string {
  const s = entryStatus(entry);
  if (s === 'approved') return '✓ Approved';
  if (s === 'needsYou') return 'Needs you';
  if (s === 'processing' || s === 'building') return 'Processing';
  return 'Pending';
}
