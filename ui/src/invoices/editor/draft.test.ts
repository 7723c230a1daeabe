import { describe, expect, it } from 'vitest';
import type { BillableEntry, InvoiceProfile } from '../types';
import {
  baselineText,
  capTrackedEntries,
  checkLine,
  draftForCommands,
  LINE_AMOUNT_TOO_LARGE,
  newState,
  timeLine,
  typedLine,
  type EditorState,
} from './draft';
import { periodSpan, projectChoices, trackedGroups } from './tracked';

const profile: InvoiceProfile = {
  name: 'Studio',
  address: '1 Main St.',
  email: null,
  phone: null,
  paymentInstructions: null,
  defaultNotes: 'Thanks',
  defaultTermsDays: 30,
  hasLogo: false,
  numberYear: 2026,
  nextNumber: 1,
};

const entry = (rateCents: number | null): BillableEntry => ({
  entryId: 'e1',
  projectId: 'p1',
  projectName: 'Website',
  description: 'Layout',
  startedAt: Date.UTC(2026, 8, 29, 10),
  endedAt: Date.UTC(2026, 8, 29, 11, 30),
  quantityHundredths: 150,
  rateCents,
  amountCents: rateCents === null ? null : 150 * rateCents,
  onThisInvoice: false,
});

const withLines = (lines: EditorState['lines']): EditorState => ({
  ...newState({ id: 'c1', name: 'Acme', email: 'ap@acme.test' }, profile, '2026-12-17', []),
  lines,
});

describe('editor lines', () => {
  it.each([
    ['a finished manual line', { description: 'Setup', quantity: '2', rate: '$1,250.5' }, []],
    ['a comma quantity', { description: 'Setup', quantity: '1,5', rate: '10' }, ['Enter a quantity above 0']],
    ['a blank line', { description: ' ', quantity: '', rate: '' }, ['Add a description', 'Enter a quantity above 0', 'Enter a rate']],
    ['an amount past the largest line amount', { description: 'Setup', quantity: '10000000', rate: '100' }, [LINE_AMOUNT_TOO_LARGE]],
    ['the largest quantity at a rate just below the limit', { description: 'Setup', quantity: '9999999.99', rate: '100' }, []],
  ])('%s shows %j', (_, patch, messages) => {
    expect(checkLine({ ...typedLine('manual'), ...patch }).messages).toEqual(messages);
  });

  it('refuses a time line whose tracked hours at the typed rate pass the largest line amount', () => {
    const line = { ...timeLine(entry(100)), trackedHundredths: 1_000_000, rate: '10000000' };
    expect(checkLine(line)).toMatchObject({ messages: [LINE_AMOUNT_TOO_LARGE], rate: true });
    expect(draftForCommands(withLines([line]))).toBeNull();
  });

  it('starts a time line from an entry without a rate empty, so that it needs one', () => {
    const line = timeLine(entry(null));
    expect(line).toMatchObject({ quantity: '1.5', unit: 'hrs', rate: '', detail: 'Website · Sep 29, 2026' });
    expect(checkLine(line).messages).toEqual(['Enter a rate']);
    expect(draftForCommands(withLines([line]))).toBeNull();
    expect(draftForCommands(withLines([{ ...line, rate: '95' }]))!.lines).toEqual([
      { kind: 'time', entryId: 'e1', description: 'Layout', rateCents: 9500 },
    ]);
  });
});

describe('the draft for commands', () => {
  it('is absent without a client, a line or a bill-to name', () => {
    const line = { ...typedLine('manual'), description: 'Setup', rate: '10' };
    expect(draftForCommands(withLines([]))).toBeNull();
    expect(draftForCommands({ ...withLines([line]), clientId: '' })).toBeNull();
    expect(draftForCommands({ ...withLines([line]), billToName: '  ' })).toBeNull();
  });

  it('trims optional texts, leaves empty ones out, and sends typed quantities and rates', () => {
    const state = {
      ...withLines([{ ...typedLine('retainer'), description: 'Retainer', quantity: ' 2 ', rate: '$1,250.5' }]),
      subject: '  ',
    };
    expect(draftForCommands(state)).toEqual({
      clientId: 'c1',
      billToName: 'Acme',
      billToEmail: 'ap@acme.test',
      fromName: 'Studio',
      fromAddress: '1 Main St.',
      issueDate: '2026-12-17',
      termsDays: 30,
      notes: 'Thanks',
      lines: [{ kind: 'retainer', description: 'Retainer', quantityHundredths: 200, unit: 'mo', rateCents: 125_050 }],
    });
  });

  it('is clean again after an edit is reverted, whatever the line keys', () => {
    const state = withLines([timeLine(entry(100))]);
    const base = baselineText(state);
    expect(baselineText({ ...state, subject: 'Redesign' })).not.toBe(base);
    expect(baselineText({ ...state, subject: '' })).toBe(base);
    expect(baselineText({ ...state, lines: state.lines.map((l) => ({ ...l, key: 'other', detail: 'x' })) })).toBe(base);
  });
});

describe('tracked time for one invoice', () => {
  // Entries listed newest first, one an hour, as a client with a long history has them.
  const many = (n: number) =>
    Array.from({ length: n }, (_, i) => ({ ...entry(9500), entryId: `e${n - i}`, startedAt: Date.UTC(2025, 0, 1) + (n - i) * 3_600_000 }));

  it.each([
    ['all fit', 10, 0, 10, 0],
    ['a client with 747 entries on an empty draft', 747, 0, 500, 247],
    ['a draft that already has 490 lines', 30, 490, 10, 20],
    ['a full draft', 5, 500, 0, 5],
  ])('%s', (_, count, lines, taken, left) => {
    const capped = capTrackedEntries(many(count), lines);
    expect(capped.taken).toHaveLength(taken);
    expect(capped.left).toBe(left);
    // The oldest are the ones taken, in the order they came.
    const oldest = many(count)
      .map((e) => e.startedAt)
      .sort((a, b) => a - b)
      .slice(0, taken);
    expect(capped.taken.map((e) => e.startedAt).sort((a, b) => a - b)).toEqual(oldest);
  });

  it.each([
    ['both days', { from: '2026-03-02', to: '2026-03-04' }, [new Date(2026, 2, 2).getTime(), new Date(2026, 2, 5).getTime()]],
    ['open start', { from: '', to: '2026-03-04' }, [0, new Date(2026, 2, 5).getTime()]],
    ['open end', { from: '2026-03-02', to: '' }, [new Date(2026, 2, 2).getTime(), new Date(2026, 11, 18).getTime()]],
  ])('a date range with %s covers whole local days', (_, range, span) => {
    expect(periodSpan('range', new Date(2026, 11, 17, 15), range)).toEqual(span);
  });
});

describe('the tracked-time project picker', () => {
  const names = new Map([
    ['p1', 'Website'],
    ['p2', 'Branding'],
  ]);
  const of = (projectId: string, projectName: string): BillableEntry => ({ ...entry(100), projectId, projectName });
  it.each([
    [
      'projects in order of first appearance',
      [of('p2', 'Branding'), of('p1', 'Website'), of('p2', 'Branding')],
      '',
      ['p2:Branding', 'p1:Website'],
    ],
    [
      'the opening project named from the catalog when none of its time is listed',
      [of('p2', 'Branding')],
      'p1',
      ['p2:Branding', 'p1:Website'],
    ],
    ['no unknown opening project', [], 'gone', []],
  ])('%s', (_, entries, initial, shown) => {
    expect(projectChoices(entries, initial, names).map((c) => `${c.value}:${c.label}`)).toEqual(shown);
  });

  it.each([
    ['all projects', '', 3, ['p2:2', 'p1:1']],
    ['one project', 'p1', 1, ['p1:1']],
  ])('groups the time shown under %s', (_, shown, count, groups) => {
    const entries = [of('p2', 'Branding'), of('p1', 'Website'), of('p2', 'Branding')];
    const result = trackedGroups(entries, projectChoices(entries, '', names), shown);
    expect(result.visible).toHaveLength(count);
    expect(result.groups.map((g) => `${g.value}:${g.entries.length}`)).toEqual(groups);
  });
});
