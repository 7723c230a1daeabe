import { describe, expect, it } from 'vitest';
import type { Client, Project, ProjectStats } from '../foundation/types';
import { NAME_PALETTE } from '../shared/colours';
import {
  budgetCellText,
  budgetPercentText,
  budgetUsage,
  canSubmit,
  drawnRows,
  freeColour,
  importNotice,
  initialFields,
  isWarning,
  newProjectPayload,
  projectValues,
  statsBounds,
  suggestionText,
  tableRows,
  weekBoundaries,
} from './model';
import { makeClient, makeProject } from '../test/fixtures';

const H = 3_600_000;
const project = (fields: Partial<Project>): Project => makeProject({ id: 'p1', name: 'Site', ...fields });
const stats = (fields: Partial<ProjectStats>): ProjectStats => ({
  projectId: 'p1',
  entries: 1,
  totalMs: 0,
  rangeMs: 0,
  monthMs: 0,
  billableMs: 0,
  billableMonthMs: 0,
  unbilledMs: 0,
  unbilledEntries: 0,
  lastActivity: null,
  ...fields,
});
const hours40 = { budgetKind: 'hours', budgetValue: 40 };

describe('budget use', () => {
  const money = (n: number) => new Intl.NumberFormat(undefined, { style: 'currency', currency: 'USD', maximumFractionDigits: 0 }).format(n);
  it.each([
    ['36 of 40 h warns', project(hours40), stats({ totalMs: 36 * H }), undefined, '36.0 / 40h', '90%', true],
    ['50 of 40 h is over', project(hours40), stats({ totalMs: 50 * H }), undefined, '50.0 / 40h · over', '125%', true],
    [
      'a monthly budget counts this month',
      project({ ...hours40, budgetPeriod: 'monthly' }),
      stats({ totalMs: 90 * H, monthMs: 12.5 * H }),
      undefined,
      '12.5 / 40h /mo',
      '31%',
      false,
    ],
    ['no statistics count as nothing', project(hours40), undefined, undefined, '0.0 / 40h', '0%', false],
    [
      'an amount without any rate',
      project({ budgetKind: 'amount', budgetValue: 500 }),
      stats({ totalMs: 12 * H }),
      undefined,
      '12.0h · no rate',
      '–',
      false,
    ],
    [
      'an amount at the client rate counts billable time',
      project({ budgetKind: 'amount', budgetValue: 1000 }),
      stats({ totalMs: 20 * H, billableMs: 12 * H }),
      { id: 'c', name: 'Acme', defaultRate: 100 },
      `${money(1200)} / ${money(1000)} · over`,
      '120%',
      true,
    ],
    [
      'a project rate of 0 is a rate',
      project({ budgetKind: 'amount', budgetValue: 1000, hourlyRate: 0 }),
      stats({ billableMs: 12 * H }),
      { id: 'c', name: 'Acme', defaultRate: 100 },
      '$0.00 / $1,000',
      '0%',
      false,
    ],
    [
      'a budget of 0 is no budget',
      project({ budgetKind: 'hours', budgetValue: 0 }),
      stats({ totalMs: H }),
      undefined,
      'no budget',
      '–',
      false,
    ],
  ] as [string, Project, ProjectStats | undefined, Client | undefined, string, string, boolean][])(
    '%s',
    (_, p, s, client, cell, percent, warn) => {
      const usage = budgetUsage(p, s, client);
      expect(budgetCellText(usage)).toBe(cell);
      expect(budgetPercentText(usage)).toBe(percent);
      expect(isWarning(usage)).toBe(warn);
    },
  );
});

describe('table rows', () => {
  const clients = new Map<string, Client>([['c1', makeClient({ id: 'c1', name: 'ACME Corp' })]]);
  const all = [
    project({ id: 'a', name: 'Alpha' }),
    project({ id: 'b', name: 'Beta', clientId: 'c1' }),
    project({ id: 'c', name: 'Gamma' }),
    project({ id: 'd', name: 'Acme site', status: 'completed' }),
  ];
  const byId = new Map([['c', stats({ projectId: 'c', lastActivity: 5 })]]);
  const names = (tab: 'active' | 'completed', client: string, search: string) =>
    tableRows(all, byId, clients, { tab, client, search }).map((p) => p.name);
  it.each([
    ['recent activity first, then name order', 'active', '', '', ['Gamma', 'Alpha', 'Beta']],
    ['search matches the client name in any case', 'active', '', ' acme ', ['Beta']],
    ['search stays within the tab', 'completed', '', 'acme', ['Acme site']],
    ['"none" keeps projects without a client', 'active', 'none', '', ['Gamma', 'Alpha']],
    ['a client id keeps that client', 'active', 'c1', '', ['Beta']],
  ] as const)('%s', (_, tab, client, search, expected) => {
    expect(names(tab, client, search)).toEqual(expected);
  });
});

describe('texts', () => {
  it.each([
    [{ created: 1, clientsCreated: 0, skipped: [] }, 'Imported 1 project.'],
    [{ created: 3, clientsCreated: 2, skipped: [] }, 'Imported 3 projects and 2 new clients.'],
    [
      { created: 0, clientsCreated: 1, skipped: ['Row 2: no project name', 'Row 3: x already exists'] },
      'Imported 0 projects and 1 new client. Row 2: no project name. Row 3: x already exists.',
    ],
  ])('import notice %#', (result, text) => expect(importNotice(result)).toBe(text));

  it('names the suggestion, its time and its evidence', () => {
    expect(suggestionText({ key: 'acme', name: 'acme', ms: 30 * 60_000, evidence: ['acme'] })).toBe(
      '✦ Suggested "acme" · 30m in the last 14 days · matched acme',
    );
  });
});

describe('ranges', () => {
  it('bounds each range at local midnights and ends after today', () => {
    const now = new Date(2026, 11, 17, 15, 30).getTime(); // a Thursday
    const at = (m: number, d: number) => new Date(2026, m, d).getTime();
    expect(statsBounds('week', now)).toEqual({ rangeStart: at(11, 14), rangeEnd: at(11, 18), monthStart: at(11, 1) });
    expect(statsBounds('30d', now).rangeStart).toBe(at(10, 18));
    expect(statsBounds('all', now).rangeStart).toBe(0);
    const weeks = weekBoundaries(now);
    expect(weeks).toHaveLength(13);
    expect(weeks[11]).toBe(at(11, 14));
    expect(weeks[0]).toBe(at(8, 28));
  });
});

describe('the editor', () => {
  const fresh = () => initialFields(null, {}, []);
  it.each([
    ['a blank name', { name: '  ' }, false],
    ['hours without a value', { budgetKind: 'hours', budgetValue: '' }, false],
    ['hours of 0', { budgetKind: 'hours', budgetValue: '0' }, false],
    ['hours of 2.5', { budgetKind: 'hours', budgetValue: '2.5' }, true],
    ['no budget with a stale value', { budgetKind: 'none', budgetValue: '0' }, true],
    ['a blank new client', { newClient: ' ' }, false],
  ])('%s', (_, change, ok) => {
    expect(canSubmit({ ...fresh(), name: 'X', ...change }, false)).toBe(ok);
  });

  it('leaves out what a new project has no value for, and clears with null on an edit', () => {
    const values = projectValues({ ...fresh(), name: ' New ', description: '  ' }, null);
    const sent = newProjectPayload(values);
    expect(sent).toEqual({ name: 'New', color: NAME_PALETTE[0], billableDefault: false, budgetKind: 'none', budgetPeriod: 'total' });

    const existing = project({ description: 'old', dueDate: new Date(2026, 2, 31).getTime(), budgetKind: 'hours', budgetValue: 40 });
    const start = initialFields(existing, {}, [existing]);
    expect(start.dueDate).toBe('2026-03-31');
    expect(projectValues(start, null).dueDate).toBe(new Date(2026, 2, 31).getTime());
    const edited = projectValues({ ...start, description: '', noDueDate: true }, null);
    expect(edited).toMatchObject({ description: null, dueDate: null, budgetValue: 40, clientId: null });
  });

  it('offers the first colour no project uses', () => {
    expect(freeColour([project({ color: NAME_PALETTE[0].toUpperCase() })])).toBe(NAME_PALETTE[1]);
    expect(freeColour(NAME_PALETTE.map((c) => project({ color: c })))).toBe(NAME_PALETTE[0]);
  });
});

describe('rows drawn of a long table', () => {
  // 40-pixel rows, ten drawn beyond each edge of the view.
  it.each([
    ['the top of a long list', 500, { from: 0, to: 400 }, { first: 0, end: 20, above: 0, below: 480 * 40 }],
    ['the middle', 500, { from: 4000, to: 4400 }, { first: 90, end: 120, above: 3600, below: 380 * 40 }],
    ['the bottom', 500, { from: 19_800, to: 20_200 }, { first: 485, end: 500, above: 485 * 40, below: 0 }],
    ['a short list', 3, { from: 0, to: 400 }, { first: 0, end: 3, above: 0, below: 0 }],
    ['a table still below the view', 500, { from: -900, to: -500 }, { first: 0, end: 0, above: 0, below: 500 * 40 }],
    ['a table scrolled past', 500, { from: 30_000, to: 30_400 }, { first: 500, end: 500, above: 500 * 40, below: 0 }],
  ])('%s', (_, count, view, drawn) => {
    expect(drawnRows(count, view, 40)).toEqual(drawn);
  });
});
