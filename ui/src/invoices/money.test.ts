import { describe, expect, it } from 'vitest';
import {
  dueDateKey,
  hundredthsText,
  centsText,
  nextNumberHint,
  parseNextNumber,
  parseQuantity,
  parseRate,
  quantityFieldText,
  rateFieldText,
  screenDateText,
  shownStatus,
  termsLabel,
} from './money';

describe('typed quantities and rates', () => {
  it.each([
    ['1', 100],
    ['1.', 100],
    ['1.5', 150],
    ['0.25', 25],
    [' 2 ', 200],
    ['10000000', 1_000_000_000],
    ['1,5', null],
    ['-1', null],
    ['1.234', null],
    ['0', null],
    ['0.00', null],
    ['10000000.01', null],
    ['1e3', null],
    ['', null],
  ])('quantity %j reads %s', (text, hundredths) => expect(parseQuantity(text)).toBe(hundredths));

  it.each([
    ['$1,250.5', 125_050],
    ['0', 0],
    [' 95 ', 9_500],
    ['10000000', 1_000_000_000],
    ['$', null],
    ['$$5', null],
    ['10000000.01', null],
    ['-5', null],
  ])('rate %j reads %s', (text, cents) => expect(parseRate(text)).toBe(cents));

  it.each([
    [150, '1.5', '1.50'],
    [125, '1.25', '1.25'],
    [200, '2', '2'],
    [1, '0.01', '0.01'],
    [10, '0.1', '0.10'],
    [12_550, '125.5', '125.50'],
  ])('%i hundredths start a quantity field as %s and read as hours %s', (n, field, hours) => {
    expect(quantityFieldText(n)).toBe(field);
    expect(hundredthsText(n)).toBe(hours);
    expect(rateFieldText(n)).toBe(hours);
    expect(parseQuantity(field)).toBe(n);
  });
});

describe('money, date and status texts', () => {
  it.each([
    [0, '$0.00'],
    [5, '$0.05'],
    [123_456, '$1,234.56'],
    [-123_456, '-$1,234.56'],
    [100_000_000, '$1,000,000.00'],
  ])('%i cents read %s', (cents, text) => expect(centsText(cents)).toBe(text));

  it.each([
    [0, 'Due on receipt'],
    [30, 'Net 30'],
    [365, 'Net 365'],
  ])('terms of %i days read %s', (days, text) => expect(termsLabel(days)).toBe(text));

  it('writes screen dates and due dates across a year end', () => {
    expect(screenDateText('2026-09-29')).toBe('Sep 29, 2026');
    expect(screenDateText(null)).toBe('');
    expect(dueDateKey('2026-12-15', 30)).toBe('2027-01-14');
    expect(dueDateKey('2026-03-28', 0)).toBe('2026-03-28');
  });

  it.each([
    ['open', '2026-12-16', 'overdue'],
    ['open', '2026-12-17', 'open'],
    ['open', null, 'open'],
    ['paid', '2026-01-01', 'paid'],
    ['draft', '2026-01-01', 'draft'],
  ] as const)('a %s invoice due %s on 2026-12-17 shows %s', (status, dueDate, shown) =>
    expect(shownStatus({ status, dueDate }, '2026-12-17')).toBe(shown),
  );
});

describe('next invoice number', () => {
  it.each([
    ['42', 'INV-2026-0042', 42],
    ['99999', 'INV-2026-99999', 99_999],
    ['0', 'Enter a number from 1 to 99999', null],
    ['100000', 'Enter a number from 1 to 99999', null],
    ['4a', 'Enter a number from 1 to 99999', null],
    ['', 'Enter a number from 1 to 99999', null],
  ])('%j in 2026 hints %s', (text, hint, value) => {
    expect(nextNumberHint(2026, text)).toBe(hint);
    expect(parseNextNumber(text)).toBe(value);
  });
});
