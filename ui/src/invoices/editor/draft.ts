// The invoice editor's state and what it sends: lines as typed, their
// errors, the draft for the commands (only when every line is finished) and
// the baseline that tells whether there are unsaved changes.
import { instantDateText, parseQuantity, parseRate, quantityFieldText, rateFieldText } from '../money';
import type { BillableEntry, DraftInput, Invoice, InvoiceLine, InvoiceProfile, LineInput, LineKind } from '../types';

export interface EditorLine {
  key: string;
  kind: LineKind;
  entryId?: string;
  description: string;
  quantity: string;
  unit: string;
  rate: string;
  detail?: string;
  trackedHundredths?: number;
}

export interface EditorState {
  id?: string;
  clientId: string;
  billToName: string;
  billToAddress: string;
  billToEmail: string;
  fromName: string;
  fromAddress: string;
  fromEmail: string;
  fromPhone: string;
  issueDate: string;
  termsDays: number;
  subject: string;
  notes: string;
  paymentInstructions: string;
  lines: EditorLine[];
}

export interface ClientLike {
  id: string;
  name: string;
  email?: unknown;
  address?: unknown;
}

let keyCounter = 0;
const nextKey = () => `line-${++keyCounter}`;

const detailOf = (projectName: string | null | undefined, startedAt: number | null | undefined) =>
  [projectName || null, startedAt != null ? instantDateText(startedAt) : null].filter(Boolean).join(' · ');

export function timeLine(entry: BillableEntry): EditorLine {
  return {
    key: nextKey(),
    kind: 'time',
    entryId: entry.entryId,
    description: entry.description,
    quantity: quantityFieldText(entry.quantityHundredths),
    unit: 'hrs',
    rate: entry.rateCents === null ? '' : rateFieldText(entry.rateCents),
    detail: detailOf(entry.projectName, entry.startedAt),
    trackedHundredths: entry.quantityHundredths,
  };
}

export function typedLine(kind: 'retainer' | 'manual'): EditorLine {
  return { key: nextKey(), kind, description: '', quantity: '1', unit: kind === 'retainer' ? 'mo' : '', rate: '' };
}

function lineOfInvoice(line: InvoiceLine): EditorLine {
  const time = line.kind === 'time';
  return {
    key: nextKey(),
    kind: line.kind,
    entryId: line.entryId ?? undefined,
    description: line.description,
    quantity: quantityFieldText(line.quantityHundredths),
    unit: line.unit,
    rate: rateFieldText(line.rateCents),
    detail: time ? detailOf(line.projectName, line.startedAt) : undefined,
    trackedHundredths: time ? line.quantityHundredths : undefined,
  };
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

export function stateOfInvoice(invoice: Invoice, profile: InvoiceProfile, today: string): EditorState {
  return {
    id: invoice.id,
    clientId: invoice.clientId,
    billToName: invoice.clientName,
    billToAddress: text(invoice.billToAddress),
    billToEmail: text(invoice.billToEmail),
    fromName: invoice.fromName,
    fromAddress: invoice.fromAddress,
    fromEmail: text(invoice.fromEmail),
    fromPhone: text(invoice.fromPhone),
    issueDate: invoice.issueDate ?? today,
    termsDays: invoice.termsDays ?? profile.defaultTermsDays,
    subject: text(invoice.subject),
    notes: text(invoice.notes),
    paymentInstructions: text(invoice.paymentInstructions),
    lines: invoice.lines.map(lineOfInvoice),
  };
}

export const fromBlockOf = (profile: InvoiceProfile) => ({
  fromName: profile.name,
  fromAddress: profile.address,
  fromEmail: text(profile.email),
  fromPhone: text(profile.phone),
});

export const billToOf = (client: ClientLike | undefined) => ({
  clientId: client?.id ?? '',
  billToName: client?.name ?? '',
  billToAddress: text(client?.address),
  billToEmail: text(client?.email),
});

export function newState(client: ClientLike | undefined, profile: InvoiceProfile, today: string, entries: BillableEntry[]): EditorState {
  return {
    ...billToOf(client),
    ...fromBlockOf(profile),
    issueDate: today,
    termsDays: profile.defaultTermsDays,
    subject: '',
    notes: text(profile.defaultNotes),
    paymentInstructions: text(profile.paymentInstructions),
    lines: entries.map(timeLine),
  };
}

/** The most lines one invoice can hold; the program refuses a draft with more. */
export const MAX_INVOICE_LINES = 500;

export interface CappedEntries {
  taken: BillableEntry[];
  left: number;
}

/**
 * Tracked entries to add to a draft that already has `lineCount` lines: all
 * of them when they fit, else the oldest up to the line cap, with how many
 * are left for the next invoice.
 */
export function capTrackedEntries(entries: BillableEntry[], lineCount: number): CappedEntries {
  const room = Math.max(0, MAX_INVOICE_LINES - lineCount);
  if (entries.length <= room) return { taken: entries, left: 0 };
  const oldest = [...entries].sort((a, b) => a.startedAt - b.startedAt).slice(0, room);
  const keep = new Set(oldest.map((e) => e.entryId));
  return { taken: entries.filter((e) => keep.has(e.entryId)), left: entries.length - oldest.length };
}

/** What the editor says when entries were left out by the line cap. */
export function leftForNextText(left: number): string {
  const noun = left === 1 ? 'entry is' : 'entries are';
  return `An invoice holds at most ${MAX_INVOICE_LINES} lines: the oldest entries were added, and ${left} more ${noun} left for the next invoice.`;
}

export interface LineCheck {
  messages: string[];
  description: boolean;
  quantity: boolean;
  rate: boolean;
}

/** The program prices a line at quantity × rate rounded to cents and refuses any at or above this product. */
const AMOUNT_PRODUCT_LIMIT = 9_999_999_999_950;
export const LINE_AMOUNT_TOO_LARGE = 'A line amount can be at most $999,999,999.99';

export function checkLine(line: EditorLine): LineCheck {
  const typed = line.kind !== 'time';
  const description = typed && line.description.trim() === '';
  const hundredths = typed ? parseQuantity(line.quantity) : (line.trackedHundredths ?? null);
  const cents = parseRate(line.rate);
  // Caught here, at the line, rather than left to the program's refusal,
  // which names no line and would leave the last total standing.
  const tooLarge = hundredths !== null && cents !== null && hundredths * cents >= AMOUNT_PRODUCT_LIMIT;
  const quantity = (typed && hundredths === null) || (typed && tooLarge);
  const rate = cents === null || tooLarge;
  const messages = [
    description && 'Add a description',
    typed && hundredths === null && 'Enter a quantity above 0',
    cents === null && 'Enter a rate',
    tooLarge && LINE_AMOUNT_TOO_LARGE,
  ].filter((m): m is string => !!m);
  return { messages, description, quantity, rate };
}

const optional = (value: string) => {
  const trimmed = value.trim();
  return trimmed === '' ? undefined : trimmed;
};

function lineInput(line: EditorLine): LineInput {
  const rateCents = parseRate(line.rate)!;
  if (line.kind === 'time') return { kind: 'time', entryId: line.entryId, description: line.description, rateCents };
  return {
    kind: line.kind,
    description: line.description,
    quantityHundredths: parseQuantity(line.quantity)!,
    unit: optional(line.unit),
    rateCents,
  };
}

/** The draft the commands take, or null while a client, a line, the bill-to name or a finished line is missing. */
export function draftForCommands(state: EditorState): DraftInput | null {
  if (!state.clientId || state.lines.length === 0 || state.billToName.trim() === '') return null;
  if (state.lines.some((l) => checkLine(l).messages.length > 0)) return null;
  return {
    id: state.id,
    clientId: state.clientId,
    billToName: state.billToName,
    billToAddress: optional(state.billToAddress),
    billToEmail: optional(state.billToEmail),
    fromName: state.fromName,
    fromAddress: state.fromAddress,
    fromEmail: optional(state.fromEmail),
    fromPhone: optional(state.fromPhone),
    issueDate: state.issueDate,
    termsDays: state.termsDays,
    subject: optional(state.subject),
    notes: optional(state.notes),
    paymentInstructions: optional(state.paymentInstructions),
    lines: state.lines.map(lineInput),
  };
}

/** The state as compared for unsaved changes: without the lines' keys and details. */
export function baselineText(state: EditorState): string {
  return JSON.stringify({ ...state, lines: state.lines.map(({ key: _key, detail: _detail, ...rest }) => rest) });
}

export function fromDiffers(state: EditorState, profile: InvoiceProfile): boolean {
  const block = fromBlockOf(profile);
  return (Object.keys(block) as (keyof typeof block)[]).some((k) => state[k] !== block[k]);
}
