// Display texts for durations, times, money and counts.

const MINUTE = 60_000;
const HOUR = 3_600_000;

/** "<1m" under half a minute, else whole minutes: "45m", "2h 05m". */
export function durationText(ms: number): string {
  if (ms > 0 && ms < 30_000) return '<1m';
  const minutes = Math.max(0, Math.round(ms / MINUTE));
  if (minutes < 60) return `${minutes}m`;
  return `${Math.floor(minutes / 60)}h ${String(minutes % 60).padStart(2, '0')}m`;
}

/** Hours with one decimal below 10 h, none from 10 h on; the empty text for nothing. */
export function hoursShort(ms: number, empty = '–'): string {
  if (ms <= 0) return empty;
  const hours = ms / HOUR;
  if (hours < 0.05) return '<0.1h';
  return hours >= 10 ? `${Math.round(hours)}h` : `${Number(hours.toFixed(1))}h`;
}

/** Hours of 10 or more whole, below that one decimal (none when it is 0). */
export function hoursText(ms: number): string {
  const hours = ms / HOUR;
  if (Math.abs(hours) >= 10) return `${Math.round(hours)}h`;
  return `${Number(hours.toFixed(1))}h`;
}

/**
 * The user's locale for numbers, money and times. A session whose locale is C
 * or POSIX (a bare system, a service's environment) makes the web view answer
 * the POSIX variant, which writes "$ 1039" without grouping: read as US
 * English there.
 */
export function displayLocaleOf(resolved: string): string {
  return /^(c|posix)$/i.test(resolved) || /-u-(.*-)?va-posix\b/i.test(resolved) ? 'en-US' : resolved;
}
export const displayLocale = displayLocaleOf(new Intl.NumberFormat().resolvedOptions().locale);

// Building a locale formatter costs far more than using one, and long tables
// format hundreds of values per render: each kind is built once per locale.
const dateFormats = new Map<string, Intl.DateTimeFormat>();
function dateFormat(locale: string, kind: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${locale}/${kind}`;
  let format = dateFormats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, options);
    dateFormats.set(key, format);
  }
  return format;
}
const moneyFormats = new Map<string, Intl.NumberFormat>();

// Every time of day on screen is written by one of the helpers below, so no
// screen mixes a 12-hour and a 24-hour clock of its own making. Shown times
// follow the display locale, hour cycle included; only the time fields, which
// read and write "HH:MM", use the 24-hour form whatever the locale.

/**
 * The locale's hour and two-digit minute in its own short time form: "9:05 AM"
 * in en-US, "09:05" in en-GB, as the time fields write it there.
 */
export function clockText(instant: Date | number, locale = displayLocale): string {
  return dateFormat(locale, 'clock', { timeStyle: 'short' }).format(new Date(instant));
}

/** A start and an end as clock times joined by an en dash. */
export function clockSpanText(start: Date | number, end: Date | number, locale = displayLocale): string {
  return `${clockText(start, locale)}–${clockText(end, locale)}`;
}

/** The locale's hour alone, for hour labels: "2 PM" in en-US, "14" in en-GB. */
export function hourText(instant: Date | number, locale = displayLocale): string {
  return dateFormat(locale, 'hour', { hour: 'numeric' }).format(new Date(instant));
}

const pad2 = (n: number) => String(n).padStart(2, '0');

/** The 24-hour "HH:MM" of an instant in local time, as time fields read and write it. */
export function hhmmText(instant: Date | number): string {
  const d = new Date(instant);
  return `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

function moneyFormat(currency: string, digits: number): Intl.NumberFormat {
  const key = `${currency}/${digits}`;
  let format = moneyFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(displayLocale, {
      style: 'currency',
      currency,
      minimumFractionDigits: digits === 0 ? 0 : undefined,
      maximumFractionDigits: digits,
    });
    moneyFormats.set(key, format);
  }
  return format;
}

/**
 * An amount in the currency's main unit (a rate, a budget) as money: the
 * locale's currency format with at most two decimals, none from 1,000 on.
 */
export function amountText(amount: number, currency = 'USD'): string {
  const digits = Math.abs(amount) >= 1000 ? 0 : 2;
  try {
    return moneyFormat(currency, digits).format(amount);
  } catch {
    return `${amount.toFixed(2)} ${currency}`;
  }
}

const usd = new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD', minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** Whole cents in US dollars, as on invoices: "$1,234.56", "-$1,234.56", "$0.00". */
export function centsText(cents: number): string {
  return usd.format(cents / 100);
}

export function shortDate(instant: Date | number, now: Date | number = Date.now()): string {
  const d = new Date(instant);
  const sameYear = d.getFullYear() === new Date(now).getFullYear();
  return (
    sameYear
      ? dateFormat(displayLocale, 'monthDay', { month: 'short', day: 'numeric' })
      : dateFormat(displayLocale, 'monthDayYear', { month: 'short', day: 'numeric', year: 'numeric' })
  ).format(d);
}

export function relativeText(instant: Date | number, now: Date | number = Date.now()): string {
  const t = new Date(instant);
  const n = new Date(now);
  const elapsed = n.getTime() - t.getTime();
  if (elapsed < MINUTE) return 'Just now';
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)} min ago`;
  const sameDate = (a: Date, b: Date) =>
    a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
  if (sameDate(t, n)) return `${Math.floor(elapsed / HOUR)}h ago`;
  const yesterday = new Date(n.getFullYear(), n.getMonth(), n.getDate() - 1);
  if (sameDate(t, yesterday)) return 'Yesterday';
  return shortDate(t, n);
}

export function countText(n: number, word: string, plural = `${word}s`): string {
  return `${n} ${n === 1 ? word : plural}`;
}

export function percentText(c: number): string {
  return `${Math.round(c * 100)}%`;
}
