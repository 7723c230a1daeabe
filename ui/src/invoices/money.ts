// Money, quantity, date and status texts of the invoice screens, and the
// readers that turn what the user types back into cents and hundredths. All
// amounts are integer cents and all quantities integer hundredths; invoices
// are always in US dollars.
import { addDays, dayKey, parseDayKey } from '../shared/dates';
import type { InvoiceStatus, InvoiceSummary } from './types';

export { centsText } from '../shared/format';

const twoPlaces = (hundredths: number) => {
  const whole = Math.trunc(hundredths / 100);
  const fraction = Math.abs(hundredths % 100);
  return fraction === 0 ? String(whole) : `${whole}.${String(fraction).padStart(2, '0')}`;
};

/** Hundredths of an hour as "1.50", "0.25", "3". */
export const hundredthsText = twoPlaces;

/** What a quantity field starts with: "1.5", "1.25", "2", "0.01". */
export function quantityFieldText(hundredths: number): string {
  const text = twoPlaces(hundredths);
  return /\.\d0$/.test(text) ? text.slice(0, -1) : text;
}

/** What a rate field starts with: "125.50", "150". */
export const rateFieldText = twoPlaces;

const MAX_UNITS = 1_000_000_000;
const DECIMAL = /^(\d{1,9})(?:\.(\d{0,2}))?$/;

function hundredthsOf(text: string): number | null {
  const m = DECIMAL.exec(text);
  if (!m) return null;
  return Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
}

/** A typed quantity in hundredths, above 0 and at most 10,000,000; null when invalid. */
export function parseQuantity(text: string): number | null {
  const value = hundredthsOf(text.trim());
  return value !== null && value > 0 && value <= MAX_UNITS ? value : null;
}

/** A typed rate in cents, from 0 to $10,000,000.00; one "$" in front and "," anywhere are allowed. */
export function parseRate(text: string): number | null {
  const value = hundredthsOf(text.trim().replace(/^\$/, '').replaceAll(',', ''));
  return value !== null && value <= MAX_UNITS ? value : null;
}

export const TERMS_CHOICES = [0, 15, 30, 45, 60, 90] as const;

export function termsLabel(days: number): string {
  return days === 0 ? 'Due on receipt' : `Net ${days}`;
}

const isDayKey = (text: string | null | undefined): text is string => !!text && /^\d{4}-\d{2}-\d{2}$/.test(text);

/** "Sep 29, 2026" for "2026-09-29"; the empty text for nothing. */
export function screenDateText(day: string | null | undefined): string {
  if (!isDayKey(day)) return '';
  return parseDayKey(day).toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' });
}

/** An instant's local date as "Sep 29, 2026". */
export function instantDateText(ms: number): string {
  return new Date(ms).toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' });
}

/** An instant's local date as "Sep 29". */
export function instantDayText(ms: number): string {
  return new Date(ms).toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
}

/** The issue date plus the terms in calendar days, as "YYYY-MM-DD". */
export function dueDateKey(issueDate: string, termsDays: number): string {
  return dayKey(addDays(parseDayKey(issueDate), termsDays));
}

export type ShownStatus = InvoiceStatus | 'overdue';

/** "overdue" for an open invoice whose due date lies before today, else the stored status. */
export function shownStatus(invoice: Pick<InvoiceSummary, 'status' | 'dueDate'>, today: string): ShownStatus {
  if (invoice.status === 'open' && invoice.dueDate && invoice.dueDate < today) return 'overdue';
  return invoice.status;
}

export const STATUS_ORDER: ShownStatus[] = ['draft', 'open', 'overdue', 'paid', 'void'];

export const STATUS_LABELS: Record<ShownStatus, string> = {
  draft: 'Draft',
  open: 'Open',
  overdue: 'Overdue',
  paid: 'Paid',
  void: 'Void',
};

/** The next invoice number typed in the settings: a whole number from 1 to 99999, else null. */
export function parseNextNumber(text: string): number | null {
  if (!/^\d{1,5}$/.test(text)) return null;
  const n = Number(text);
  return n >= 1 && n <= 99_999 ? n : null;
}

export function nextNumberHint(year: number, text: string): string {
  const n = parseNextNumber(text);
  return n === null ? 'Enter a number from 1 to 99999' : `INV-${year}-${String(n).padStart(4, '0')}`;
}
