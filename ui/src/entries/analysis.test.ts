// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { STORAGE_KEYS } from '../foundation/storage';
import type { TimeEntry } from '../foundation/types';
import { makeEntry } from '../test/fixtures';
import { INITIAL_SORT, nextSort, sortLog, statusBadge, visibleRows, type LogColumn } from './log';
import { cellText, columnTotals, footerText, sumRollup, tableRows, type Cell, type Metric, type Unit } from './rollup';
import { analysisRoute, readAnalysisRoute, stackOf, type AnalysisGroup } from './route';
import { rowQuery } from './RowPreview';
import { shortDate } from '../shared/format';
import { analysisCrumb, analysisSpan, stepAnalysis, type AnalysisRange } from './span';
import { readViews, withView, withoutView, writeViews } from './views';

const day = (y: number, m: number, d: number) => new Date(y, m - 1, d);

describe('analysis spans', () => {
  it.each<[AnalysisRange, Date, Date, Date]>([
    ['30d', day(2026, 3, 10), day(2026, 2, 9), day(2026, 3, 11)],
    ['year', day(2026, 3, 10), day(2026, 1, 1), day(2027, 1, 1)],
    ['week', day(2026, 3, 10), day(2026, 3, 9), day(2026, 3, 16)],
    ['month', day(2026, 3, 10), day(2026, 3, 1), day(2026, 4, 1)],
  ])('%s on %s', (range, date, start, end) => {
    expect(analysisSpan(range, new Date(date.getTime() + 15 * 3_600_000))).toEqual({ start, end });
  });

  it.each<[AnalysisRange, number, Date]>([
    ['day', -1, day(2026, 3, 30)],
    ['week', 1, day(2026, 4, 7)],
    ['30d', 1, day(2026, 4, 30)],
    ['month', 1, day(2026, 4, 1)],
    ['year', -1, day(2025, 3, 1)],
  ])('steps %s by %s', (range, n, expected) => {
    expect(stepAnalysis(range, day(2026, 3, 31), n)).toEqual(expected);
  });

  it('names a year by its number and the last 30 days by their first and last day', () => {
    const date = day(2026, 3, 10);
    expect(analysisCrumb('year', date, analysisSpan('year', date))).toBe('2026');
    expect(analysisCrumb('30d', date, analysisSpan('30d', date))).toBe(`${shortDate(day(2026, 2, 9))} – ${shortDate(date)}`);
  });
});

describe('saved views', () => {
  const route = (range: string) => ({ name: 'entries' as const, range });

  it('replaces a view of the same name and moves it to the end', () => {
    const views = withView(withView(withView([], 'a', route('day')), 'b', route('week')), 'a', route('year'));
    expect(views).toEqual([
      { name: 'b', route: route('week') },
      { name: 'a', route: route('year') },
    ]);
    expect(withoutView(views, 'b')).toEqual([{ name: 'a', route: route('year') }]);
  });

  it('reads back what it wrote', () => {
    writeViews([{ name: 'Design', route: route('30d') }]);
    expect(readViews()).toEqual([{ name: 'Design', route: route('30d') }]);
  });

  it.each([
    ['not JSON', '{oops', []],
    ['not a list', '{"name":"a"}', []],
    [
      'with foreign elements',
      JSON.stringify([
        1,
        { name: 2, route: route('day') },
        { name: 'x', route: { name: 'calendar' } },
        { name: 'ok', route: route('day') },
      ]),
      [{ name: 'ok', route: route('day') }],
    ],
  ])('keeps only valid views from storage %s', (_name, stored, expected) => {
    localStorage.setItem(STORAGE_KEYS.entriesViews, stored);
    expect(readViews()).toEqual(expected);
  });
});

describe('analysis log', () => {
  const names = { category: (id: string) => ({ c1: 'Email', c2: 'Design' })[id], project: () => undefined };
  const entries = [
    makeEntry({ id: 'a', description: 'beta', categoryId: 'c1', startedAt: 0, endedAt: 5, dominantApp: 'Editor' }),
    makeEntry({ id: 'b', description: 'Alpha', categoryId: null, startedAt: 10, endedAt: 40 }),
    makeEntry({ id: 'c', description: 'gamma', categoryId: 'c2', startedAt: 20, endedAt: 21, dominantApp: 'Browser' }),
  ];

  it.each<[LogColumn, string[]]>([
    ['when', ['c', 'b', 'a']],
    ['duration', ['b', 'a', 'c']],
    ['description', ['b', 'a', 'c']],
    // a missing category or app sorts after the names
    ['category', ['c', 'a', 'b']],
    ['app', ['c', 'a', 'b']],
  ])('sorts by %s from its first click', (column, ids) => {
    const sort = nextSort(INITIAL_SORT.column === column ? { column: 'app', descending: false } : INITIAL_SORT, column);
    expect(sortLog(entries, sort, names, 100).map((e) => e.id)).toEqual(ids);
    expect(sortLog(entries, nextSort(sort, column), names, 100).map((e) => e.id)).toEqual([...ids].reverse());
  });

  it.each([
    [0, 340, 5000, 0, 18],
    [34 * 100, 340, 5000, 92, 118],
    [34 * 4995, 340, 5000, 4987, 5000],
    [0, 340, 3, 0, 3],
  ])('draws rows around scroll %s', (top, height, count, first, end) => {
    expect(visibleRows(top, height, count)).toEqual({ first, end });
  });

  it.each<[Partial<TimeEntry>, string]>([
    [{ status: 'approved', categoryId: null }, '✓ Approved'],
    [{ categoryId: null }, 'Needs you'],
    [{ status: 'building' }, 'Processing'],
    [{ ai: { state: 'queued' } }, 'Processing'],
    [{}, 'Pending'],
  ])('badges %j as %s', (fields, text) => {
    expect(statusBadge(makeEntry(fields))).toBe(text);
  });
});

describe('analysis table', () => {
  const r = (key: string | null, bucket: number, ms: number, approvedMs = 0) => ({
    key,
    bucket,
    ms,
    entries: 1,
    approvedMs,
    pending: 0,
    billableMs: 0,
  });

  it('adds every row into the headline total', () => {
    expect(sumRollup([r('a', 0, 1000, 500), r(null, 1, 3000, 3000)])).toMatchObject({ ms: 4000, entries: 2, approvedMs: 3500 });
    expect(sumRollup([])).toMatchObject({ ms: 0, entries: 0, approvedMs: 0 });
  });

  it('orders rows by total time with the row without key last, and sums the columns', () => {
    const rows = tableRows([r(null, 0, 9000), r('a', 0, 1000), r('b', 1, 4000), r('a', 1, 2000)], 2);
    expect(rows.map((x) => [x.key, x.cells.map((c) => c.ms), x.total.ms])).toEqual([
      ['b', [0, 4000], 4000],
      ['a', [1000, 2000], 3000],
      [null, [9000, 0], 9000],
    ]);
    const totals = columnTotals(rows, 2);
    expect([totals.cells.map((c) => c.ms), totals.total.ms, totals.total.entries]).toEqual([[10000, 6000], 16000, 4]);
  });

  const H = 3_600_000;
  it.each<[string, Cell, Metric, Unit, number, string]>([
    ['hours', r('a', 0, 1.5 * H), 'time', 'h', 0, '1.5h'],
    ['a sliver of time', r('a', 0, 0.04 * H), 'time', 'h', 0, '<0.1h'],
    ['no time', r('a', 0, 0), 'time', 'h', 0, '–'],
    ['share of the column', r('a', 0, H), 'time', '%', 3 * H, '33%'],
    ['share without time', r('a', 0, 0), 'time', '%', 3 * H, '–'],
    ['entries', r('a', 0, H), 'entries', 'h', 0, '1'],
    ['approved share', r('a', 0, 4 * H, H), 'approved', 'h', 0, '25%'],
    ['approved without time', { ...r('a', 0, 0), entries: 0 }, 'approved', '%', 0, '–'],
  ])('cell text: %s', (_name, cell, metric, unit, column, text) => {
    expect(cellText(cell, metric, unit, column)).toBe(text);
  });

  it('reads every footer column with time as 100% under "%"', () => {
    expect([footerText(r('t', 0, 5), 'time', '%'), footerText(r('t', 0, 0), 'time', '%'), footerText(r('t', 0, H), 'time', 'h')]).toEqual([
      '100%',
      '–',
      '1h',
    ]);
  });

  it.each<[AnalysisGroup, string | null, Record<string, unknown>]>([
    ['category', 'c1', { categoryId: 'c1', app: 'Editor' }],
    ['project', null, { projectId: 'none', app: 'Editor' }],
    ['status', 'approved', { status: 'approved', app: 'Editor' }],
    ['app', 'Browser', { app: 'Browser' }],
    ['app', null, {}],
  ])('narrows the query to a %s row %s', (group, key, fields) => {
    expect(rowQuery({ startMs: 1, endMs: 2, app: 'Editor' }, group, key)).toEqual({ startMs: 1, endMs: 2, ...fields });
  });
});

describe('analysis route', () => {
  it('reads defaults, keeps filters flat and drops empty ones', () => {
    const r = readAnalysisRoute(
      { name: 'entries', range: 'year', view: 'bogus', search: '', billable: false, app: 'Editor' },
      day(2026, 3, 10),
    );
    expect(r).toEqual({
      range: 'year',
      date: '2026-03-10',
      view: 'table',
      groupBy: 'category',
      stackBy: undefined,
      filters: { billable: false, app: 'Editor' },
    });
    expect(stackOf(r)).toBe('month');
    expect(analysisRoute({ ...r, filters: { ...r.filters, search: '' } })).toEqual({
      name: 'entries',
      range: 'year',
      date: '2026-03-10',
      view: 'table',
      groupBy: 'category',
      billable: false,
      app: 'Editor',
    });
  });
});
