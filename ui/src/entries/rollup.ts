// Arranging the program's rollup rows into the analysis table: one row per
// group key with a cell per bucket, ordered by time, and the cell texts.
import type { RollupRow } from '../foundation/types';
import { hoursShort } from '../shared/format';

export type { RollupRow };

export interface Cell {
  ms: number;
  entries: number;
  approvedMs: number;
  pending: number;
  billableMs: number;
}

export interface TableRow {
  key: string | null;
  cells: Cell[];
  total: Cell;
}

export type Metric = 'time' | 'entries' | 'approved';
export type Unit = 'h' | '%';

const empty = (): Cell => ({ ms: 0, entries: 0, approvedMs: 0, pending: 0, billableMs: 0 });

function add(into: Cell, from: Cell): void {
  into.ms += from.ms;
  into.entries += from.entries;
  into.approvedMs += from.approvedMs;
  into.pending += from.pending;
  into.billableMs += from.billableMs;
}

/** Rows by key, largest total time first, the row without a key last. */
export function tableRows(rows: RollupRow[], buckets: number): TableRow[] {
  const byKey = new Map<string | null, TableRow>();
  for (const r of rows) {
    let row = byKey.get(r.key);
    if (!row) byKey.set(r.key, (row = { key: r.key, cells: Array.from({ length: buckets }, empty), total: empty() }));
    if (r.bucket >= 0 && r.bucket < buckets) add(row.cells[r.bucket], r);
    add(row.total, r);
  }
  return [...byKey.values()].sort((a, b) => Number(a.key === null) - Number(b.key === null) || b.total.ms - a.total.ms);
}

/** The footer: the sum of every column and the grand total. */
export function columnTotals(rows: TableRow[], buckets: number): TableRow {
  const out: TableRow = { key: 'total', cells: Array.from({ length: buckets }, empty), total: empty() };
  for (const row of rows) {
    row.cells.forEach((c, i) => add(out.cells[i], c));
    add(out.total, row.total);
  }
  return out;
}

const share = (part: number, whole: number) => `${Math.round((part / whole) * 100)}%`;

/** A cell's text; columnMs is the time of the cell's whole column (for "%"). */
export function cellText(cell: Cell, metric: Metric, unit: Unit, columnMs: number): string {
  if (metric === 'entries') return cell.entries > 0 ? String(cell.entries) : '–';
  if (metric === 'approved') return cell.ms > 0 ? share(cell.approvedMs, cell.ms) : '–';
  if (unit === '%') return cell.ms > 0 && columnMs > 0 ? share(cell.ms, columnMs) : '–';
  return hoursShort(cell.ms);
}

/** A footer cell reads like any other, except that "%" makes every column with time 100%. */
export function footerText(cell: Cell, metric: Metric, unit: Unit): string {
  if (metric === 'time' && unit === '%') return cell.ms > 0 ? '100%' : '–';
  return cellText(cell, metric, unit, cell.ms);
}

/** All rows added into one, for the screen's headline totals. */
export function sumRollup(rows: RollupRow[]): RollupRow {
  return rows.reduce((a, r) => ({ ...a, ms: a.ms + r.ms, entries: a.entries + r.entries, approvedMs: a.approvedMs + r.approvedMs }), {
    key: null,
    bucket: 0,
    ms: 0,
    entries: 0,
    approvedMs: 0,
    pending: 0,
    billableMs: 0,
  } as RollupRow);
}
