import { describe, expect, it } from 'vitest';
import type { Category, Project } from '../foundation/types';
import { makeEntry } from '../test/fixtures';
import { bulkLockedText, filterList, groupEntries, type GroupBy, type Tab } from './model';

const catalog = {
  projectById: new Map<string, Project>([
    ['p1', { id: 'p1', name: 'Site' }],
    ['p2', { id: 'p2', name: 'Shop' }],
  ]),
  categoryById: new Map<string, Category>([['c1', { id: 'c1', name: 'Design' }]]),
};
const entries = [
  makeEntry({ id: 'a', projectId: 'p1', endedAt: 1000, dominantApp: 'Editor' }),
  makeEntry({ id: 'b', projectId: 'gone', endedAt: 5000 }),
  makeEntry({ id: 'c', projectId: 'p2', endedAt: 1000, ai: { categoryConfidence: 0.4 }, dominantApp: 'Browser' }),
  makeEntry({ id: 'd', projectId: 'p2', endedAt: 1000, status: 'approved', categoryId: null }),
  makeEntry({ id: 'e', projectId: null, endedAt: 1000, status: 'processing' }),
];

describe('my timesheet tabs and filters', () => {
  it.each<[Tab, string, string, string[]]>([
    ['review', '', '', ['a', 'b', 'c']],
    ['processing', '', '', ['e']],
    ['approved', '', '', ['d']],
    ['all', 'none', '', ['d']],
    ['all', '', 'none', ['e']],
    ['all', 'c1', 'p2', ['c']],
  ])('tab %s, category "%s", project "%s"', (tab, category, project, ids) => {
    expect(filterList(entries, tab, category, project).map((e) => e.id)).toEqual(ids);
  });
});

describe('my timesheet groups', () => {
  it.each<[GroupBy, string[][]]>([
    // Shop holds two entries, Site one; unknown and missing projects trail
    ['project', [['Shop', 'c', 'd'], ['Site', 'a'], ['No project', 'b', 'e']]],
    // low confidence and no category go to "Needs you", even with a known category
    ['category', [['Design', 'a', 'b', 'e'], ['Needs you', 'c', 'd']]],
    ['app', [['Editor', 'a'], ['Browser', 'c'], ['No app activity', 'b', 'd', 'e']]],
    ['none', [['All entries', 'a', 'b', 'c', 'd', 'e']]],
  ])('by %s', (groupBy, expected) => {
    const groups = groupEntries(entries, groupBy, catalog, 0);
    expect(groups.map((g) => [g.label, ...g.entries.map((e) => e.id)])).toEqual(expected);
  });
});

describe('bulk edits of a selection with approved entries', () => {
  const approved = (id: string, invoiceId: string | null = null) => makeEntry({ id, status: 'approved', invoiceId });
  it.each<[string, ReturnType<typeof makeEntry>[], string | null]>([
    ['none approved', [makeEntry({})], null],
    ['one approved', [makeEntry({}), approved('a')], '1 selected entry is approved and locked. Unapprove to change them.'],
    ['two, one invoiced', [approved('a', 'i1'), approved('b')], '2 selected entries are approved and locked. Unapprove to change them.'],
    ['all invoiced', [approved('a', 'i1')], '1 selected entry is approved and locked. Invoiced entries cannot be changed.'],
  ])('%s', (_name, selected, text) => {
    expect(bulkLockedText(selected)).toBe(text);
  });
});
