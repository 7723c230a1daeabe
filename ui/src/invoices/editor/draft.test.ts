import { describe, expect, it } from 'vitest';
import type { BillableEntry, InvoiceProfile } from '../types';
import { baselineText, checkLine, draftForCommands, newState, timeLine, typedLine, type EditorState } from './draft';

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
  ])('%s shows %j', (_, patch, messages) => {
    expect(checkLine({ ...typedLine('manual'), ...patch }).messages).toEqual(messages);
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
    const state = { ...withLines([{ ...typedLine('retainer'), description: 'Retainer', quantity: ' 2 ', rate: '$1,250.5' }]), subject: '  ' };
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
