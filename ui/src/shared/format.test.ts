import { describe, expect, it } from 'vitest';
import { splitHint } from '../review/model';
import {
  amountText,
  centsText,
  clockSpanText,
  clockText,
  countText,
  displayLocaleOf,
  durationText,
  hhmmText,
  hoursShort,
  hoursText,
  hourText,
  relativeText,
} from './format';
import { hourLabel } from './timeline';

const H = 3_600_000;

describe('durations', () => {
  it.each([
    [0, '0m'],
    [29_999, '<1m'],
    [30_000, '1m'],
    [-5_000, '0m'],
    [59 * 60_000 + 29_000, '59m'],
    [59 * 60_000 + 31_000, '1h 00m'],
    [2 * H + 5 * 60_000, '2h 05m'],
  ])('durationText(%i) is %s', (ms, text) => {
    expect(durationText(ms)).toBe(text);
  });

  it.each([
    [0, '–'],
    [0.04 * H, '<0.1h'],
    [0.05 * H, '0.1h'],
    [2.25 * H, '2.3h'],
    [3 * H, '3h'],
    [12.4 * H, '12h'],
  ])('hoursShort(%f) is %s', (ms, text) => {
    expect(hoursShort(ms)).toBe(text);
  });

  it('takes the empty text and formats hours for targets', () => {
    expect(hoursShort(0, '0')).toBe('0');
    expect(hoursText(8 * H)).toBe('8h');
    expect(hoursText(7.5 * H)).toBe('7.5h');
    expect(hoursText(37.6 * H)).toBe('38h');
  });
});

describe('relative times and counts', () => {
  const now = new Date(2025, 9, 1, 15, 0);
  it.each([
    [new Date(2025, 9, 1, 14, 59, 30), 'Just now'],
    [new Date(2025, 9, 1, 14, 15), '45 min ago'],
    [new Date(2025, 9, 1, 9, 0), '6h ago'],
    [new Date(2025, 8, 30, 23, 0), 'Yesterday'],
    [new Date(2025, 8, 20, 10, 0), 'Sep 20'],
    [new Date(2024, 8, 20, 10, 0), 'Sep 20, 2024'],
  ])('%s reads %s', (instant, text) => {
    expect(relativeText(instant, now)).toBe(text);
  });

  it.each([
    [1, 'entry', undefined, '1 entry'],
    [2, 'entry', 'entries', '2 entries'],
    [0, 'review', undefined, '0 reviews'],
  ])('countText(%i, %s)', (n, word, plural, text) => {
    expect(countText(n, word, plural)).toBe(text);
  });
});

describe('money', () => {
  it.each([
    [120, 'USD', '$120.00'],
    [1039, 'USD', '$1,039'],
    [22191.05, 'USD', '$22,191'],
    [9.95, 'EUR', '€9.95'],
    [150, 'not a currency', '150.00 not a currency'],
  ])('%d in %s reads %s', (amount, currency, text) => {
    expect(amountText(amount, currency)).toBe(text);
  });

  it.each([
    [2219105, '$22,191.05'],
    [-1674500, '-$16,745.00'],
    [0, '$0.00'],
    [1000000000000, '$10,000,000,000.00'],
  ])('%i cents read %s', (cents, text) => {
    expect(centsText(cents)).toBe(text);
  });

  it.each([
    ['en-US', 'en-US'],
    ['de-DE', 'de-DE'],
    ['en-US-u-va-posix', 'en-US'],
    ['C', 'en-US'],
    ['POSIX', 'en-US'],
  ])('the locale %s is shown as %s', (resolved, shown) => {
    expect(displayLocaleOf(resolved)).toBe(shown);
  });
});

describe('clock times', () => {
  const morning = new Date(2026, 11, 18, 9, 5).getTime();
  const afternoon = new Date(2026, 11, 18, 14, 30).getTime();
  // Locales may set the day period off with a narrow no-break space.
  const plain = (text: string) => text.replace(/\s/g, ' ');

  // Each place on screen, the formatter it uses, and what it shows for a
  // morning and an afternoon time under a 12-hour and a 24-hour locale.
  const places: [string, (instant: number, locale: string) => string, [string, string], [string, string]][] = [
    ['review start and end fields', (t) => hhmmText(t), ['09:05', '14:30'], ['09:05', '14:30']],
    ['split field', (t) => hhmmText(t), ['09:05', '14:30'], ['09:05', '14:30']],
    [
      'split hint',
      (t) => splitHint(t - 60_000, t + 3_600_000),
      ['Pick a time between 09:05 and 10:04.', 'Pick a time between 14:30 and 15:29.'],
      ['Pick a time between 09:05 and 10:04.', 'Pick a time between 14:30 and 15:29.'],
    ],
    [
      'split parts, calendar blocks, drag preview',
      (t, l) => clockSpanText(t, t + 3_600_000, l),
      ['9:05 AM–10:05 AM', '2:30 PM–3:30 PM'],
      ['09:05–10:05', '14:30–15:30'],
    ],
    ['evidence log, history, pulse, split picker, tooltips', clockText, ['9:05 AM', '2:30 PM'], ['09:05', '14:30']],
    ['calendar hour labels', (t, l) => hourLabel(new Date(t).getHours() + 24, l), ['9 AM', '2 PM'], ['09', '14']],
    ['apps hour labels', hourText, ['9 AM', '2 PM'], ['09', '14']],
  ];
  it.each(places)('%s', (_, format, us, gb) => {
    expect([morning, afternoon].map((t) => plain(format(t, 'en-US')))).toEqual(us);
    expect([morning, afternoon].map((t) => plain(format(t, 'en-GB')))).toEqual(gb);
  });

  it('names the split bounds as whole minutes that can be typed back', () => {
    const start = new Date(2026, 11, 18, 9, 0, 30).getTime();
    const end = new Date(2026, 11, 18, 9, 10, 30).getTime();
    expect(splitHint(start, end)).toBe('Pick a time between 09:02 and 09:09.');
  });
});
