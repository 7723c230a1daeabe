import { describe, expect, it } from 'vitest';
import type { Project } from '../foundation/types';
import { dayStarts, periodRange } from '../shared/dates';
import { makeEntry, makeProject } from '../test/fixtures';
import { buildSheet, daySummary, filterEntries, hoursFigure, normalFilters, progressSegments } from './sheet';

const H = 3_600_000;
const at = (d: number, h = 0, mi = 0) => new Date(2026, 2, d, h, mi).getTime();
const week = periodRange('week', new Date(2026, 2, 11));
const edges = dayStarts(week.start, week.end).map((d) => d.getTime());
const projects = new Map<string, Project>([
  ['p1', makeProject({ id: 'p1', name: 'Site', clientId: 'k1' })],
  ['p2', makeProject({ id: 'p2', name: 'Inside' })],
]);

describe('hours figure', () => {
  it.each([
    [0, ''],
    [-5, ''],
    [0.04 * H, '<0.1'],
    [0.05 * H, '0.1'],
    [2 * H, '2'],
    [2.5 * H, '2.5'],
    [2.96 * H, '3'],
    [12.34 * H, '12.3'],
  ])('%s ms reads "%s"', (ms, text) => {
    expect(hoursFigure(ms)).toBe(text);
  });
});

describe('the sheet', () => {
  it('cuts an entry at midnight into two day cells and counts both in the row total', () => {
    const e = makeEntry({ id: 'a', projectId: 'p1', startedAt: at(10, 23), endedAt: at(11, 1) });
    const sheet = buildSheet([e], edges, { rows: 'project', grouped: false, projects });
    const row = sheet.children[0].children[0];
    expect(sheet.children[0].key).toBe('all');
    expect(row.key).toBe('p1');
    expect(row.days.map((d) => d.ms / H)).toEqual([0, 1, 1, 0, 0, 0, 0]);
    expect(row.ms).toBe(2 * H);
    expect(row.children.map((c) => c.key)).toEqual(['c1']);
  });

  it('marks only entries to review, and clips entries at the sheet edges', () => {
    const entries = [
      makeEntry({ id: 'r', startedAt: at(9, 9), endedAt: at(9, 10) }),
      makeEntry({ id: 'ok', status: 'approved', startedAt: at(9, 11), endedAt: at(9, 12) }),
      makeEntry({ id: 'busy', status: 'processing', startedAt: at(9, 13), endedAt: at(9, 14) }),
      makeEntry({ id: 'before', startedAt: at(8, 22), endedAt: at(9, 1) }),
      makeEntry({ id: 'empty', startedAt: at(10, 9), endedAt: at(10, 9) }),
      makeEntry({ id: 'outside', startedAt: at(16, 1), endedAt: at(16, 2) }),
    ];
    const sheet = buildSheet(entries, edges, { rows: 'category', grouped: false, projects });
    expect(sheet.days[0]).toEqual({ ms: 4 * H, reviewMs: 2 * H, reviewCount: 2 });
    expect([...sheet.reviewIds].sort()).toEqual(['before', 'r']);
    expect(sheet.entries.map((e) => e.id)).toEqual(['before', 'r', 'ok', 'busy']);
  });

  it('groups by client after the clients with time, and orders rows by time with "none" last', () => {
    const entries = [
      makeEntry({ id: 'a', projectId: 'p2', startedAt: at(9, 9), endedAt: at(9, 12) }),
      makeEntry({ id: 'b', projectId: 'p1', startedAt: at(9, 13), endedAt: at(9, 14) }),
      makeEntry({ id: 'c', projectId: null, startedAt: at(9, 15), endedAt: at(9, 20) }),
      makeEntry({ id: 'd', projectId: 'gone', startedAt: at(10, 9), endedAt: at(10, 10) }),
    ];
    const sheet = buildSheet(entries, edges, { rows: 'project', grouped: true, projects });
    expect(sheet.children.map((g) => g.key)).toEqual(['k1', 'none']);
    expect(sheet.children[1].children.map((r) => r.key)).toEqual(['p2', 'gone', 'none']);
  });
});

describe('filters', () => {
  const entries = [
    makeEntry({ id: 'a', projectId: 'p1', categoryId: 'c1' }),
    makeEntry({ id: 'b', projectId: 'p2', categoryId: null }),
    makeEntry({ id: 'c', projectId: null, categoryId: 'c2' }),
  ];
  it.each([
    ['none', undefined, ['a', 'b', 'c']],
    ['empty lists', { projectIds: [] }, ['a', 'b', 'c']],
    ['no project', { projectIds: ['none'] }, ['c']],
    ['no client', { clientIds: ['none'] }, ['b', 'c']],
    ['client and category together', { clientIds: ['none'], categoryIds: ['none', 'c1'] }, ['b']],
  ])('%s', (_name, filters, ids) => {
    expect(filterEntries(entries, filters, projects).map((e) => e.id)).toEqual(ids);
  });

  it('drops empty lists and keeps no object without lists', () => {
    expect(normalFilters({ projectIds: [], clientIds: ['k1'] })).toEqual({ clientIds: ['k1'] });
    expect(normalFilters({ projectIds: [] })).toBeUndefined();
  });
});

describe('day summary', () => {
  it('counts approved and pending review apart, and both in the total', () => {
    const entries = [
      makeEntry({ id: 'a', status: 'approved', startedAt: at(9, 9), endedAt: at(9, 10) }),
      makeEntry({ id: 'b', startedAt: at(9, 23), endedAt: at(10, 1) }),
      makeEntry({ id: 'c', status: 'building', startedAt: at(9, 11), endedAt: at(9, 12) }),
    ];
    expect(daySummary(entries, at(9), at(10))).toEqual({
      pending: { ms: H, entries: 1 },
      approved: { ms: H, entries: 1 },
      total: { ms: 3 * H, entries: 3 },
    });
  });

  it.each([
    [0, 0, 0, 0],
    [3, 1, 3, 4],
    [30, 30, 20, 40],
  ])('%s approved of %s pending lights %s of %s segments', (approved, pending, lit, total) => {
    expect(progressSegments(approved, pending)).toEqual({ lit, total });
  });
});
