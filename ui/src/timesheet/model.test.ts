import { describe, expect, it } from 'vitest';
import type { Category, Project } from '../foundation/types';
import { makeEntry } from '../test/fixtures';
import { bulkLockedText, filterList, groupEntries, groupSlices, TABLE_OVERSCAN_PX, type GroupBy, type Tab } from './model';
import { makeCategory, makeProject } from '../test/fixtures';

const catalog = {
  projectById: new Map<string, Project>([
    ['p1', makeProject({ id: 'p1', name: 'Site' })],
    ['p2', makeProject({ id: 'p2', name: 'Shop' })],
  ]),
  categoryById: new Map<string, Category>([['c1', makeCategory({ id: 'c1', name: 'Design' })]]),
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
    [
      'project',
      [
        ['Shop', 'c', 'd'],
        ['Site', 'a'],
        ['No project', 'b', 'e'],
      ],
    ],
    // low confidence and no category go to "Needs you", even with a known category
    [
      'category',
      [
        ['Design', 'a', 'b', 'e'],
        ['Needs you', 'c', 'd'],
      ],
    ],
    [
      'app',
      [
        ['Editor', 'a'],
        ['Browser', 'c'],
        ['No app activity', 'b', 'd', 'e'],
      ],
    ],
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

describe('rows of a long table to draw', () => {
  const heights = { top: 30, header: 20, row: 10 };
  const slice = (first: number, end: number, rows: number) => ({ first, end, above: first * 10, below: (rows - end) * 10 });
  const O = TABLE_OVERSCAN_PX;
  // Two groups of 1,000 rows: the first's rows span 50..10,050, the second's 10,070..20,070.
  const groups = [
    { rows: 1000, header: true },
    { rows: 1000, header: true },
  ];
  it.each([
    ['the top of the table in view', { from: -100, to: 500 }, [slice(0, 85, 1000), slice(0, 0, 1000)]],
    ['inside the first group', { from: 5050 + O, to: 5650 - O }, [slice(500, 560, 1000), slice(0, 0, 1000)]],
    ['across both groups', { from: 9950 + O, to: 10170 - O }, [slice(990, 1000, 1000), slice(0, 10, 1000)]],
    ['below the table: nothing', { from: 30000, to: 30600 }, [slice(1000, 1000, 1000), slice(1000, 1000, 1000)]],
  ])('%s', (_name, band, expected) => {
    expect(groupSlices(groups, band, heights)).toEqual(expected);
  });

  it('a folded group takes only its header', () => {
    const [, second] = groupSlices(
      [
        { rows: 0, header: true },
        { rows: 100, header: true },
      ],
      { from: 0, to: 100 },
      heights,
    );
    // the second group's rows start at 30 + 20 + 20 = 70
    expect(second).toEqual(slice(0, 43, 100));
  });
});
