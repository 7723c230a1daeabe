import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS } from '../foundation/defaults';
import type { TrackingHours } from '../foundation/types';
import { countdownText, lengthPhrase, lengthText, untilText } from './breakText';
import { insideTrackingHours, nextTrackingStart, parseTime, periodTarget } from './tracking';

const H = 3_600_000;
const hours = (patch: Partial<TrackingHours>): TrackingHours => ({ ...DEFAULT_SETTINGS.trackingHours, ...patch });
// 2025-10-01 is a Wednesday.
const wed = (h: number, m = 0) => new Date(2025, 9, 1, h, m);

describe('tracking hours', () => {
  it.each([
    ['inside the default window', hours({}), wed(7), true],
    ['end is exclusive', hours({}), wed(19), false],
    ['disabled hours always track', hours({ enabled: false }), wed(3), true],
    ['window over midnight, late', hours({ defaultStart: '22:00', defaultEnd: '06:00' }), wed(23), true],
    ['window over midnight, early', hours({ defaultStart: '22:00', defaultEnd: '06:00' }), wed(5, 59), true],
    ['window over midnight, day', hours({ defaultStart: '22:00', defaultEnd: '06:00' }), wed(12), false],
    ['equal start and end is no window', hours({ defaultStart: '09:00', defaultEnd: '09:00' }), wed(9), false],
    ['a disabled day', hours({ perDay: true, wednesday: { enabled: false, start: '07:00', end: '19:00' } }), wed(12), false],
    ['the day own hours', hours({ perDay: true, wednesday: { enabled: true, start: '13:00', end: '14:00' } }), wed(13, 30), true],
  ])('%s', (_name, h, at, inside) => {
    expect(insideTrackingHours(h, at)).toBe(inside);
  });

  it('finds the next window start, skipping days without one', () => {
    expect(nextTrackingStart(hours({}), wed(6))).toEqual(wed(7));
    expect(nextTrackingStart(hours({}), wed(8))).toEqual(new Date(2025, 9, 2, 7));
    const weekdaysOnly = hours({
      perDay: true,
      thursday: { enabled: false, start: '07:00', end: '19:00' },
      friday: { enabled: false, start: '07:00', end: '19:00' },
    });
    expect(nextTrackingStart(weekdaysOnly, wed(20))).toEqual(new Date(2025, 9, 4, 7));
    expect(nextTrackingStart(hours({ enabled: false }), wed(6))).toBeNull();
  });

  it.each([
    ['07:30', 450],
    ['7:05', 425],
    ['24:00', null],
    ['noon', null],
  ])('parseTime(%s)', (text, minutes) => {
    expect(parseTime(text)).toBe(minutes);
  });

  it('splits the weekly target by period', () => {
    const s = { weeklyTargetHours: 40 };
    expect(periodTarget(s, 'day', 1)).toBe(8 * H);
    expect(periodTarget(s, 'week', 7)).toBe(40 * H);
    expect(periodTarget(s, 'month', 28)).toBe(160 * H);
  });
});

describe('break texts', () => {
  it.each([
    [countdownText, 61_001, '1:02'],
    [countdownText, -5, '0:00'],
    [lengthPhrase, 5 * 60_000, '5-minute'],
    [lengthPhrase, 60 * 60_000, '1-hour'],
    [lengthPhrase, 90 * 60_000, '1h 30m'],
    [lengthPhrase, 10_000, '1-minute'],
    [lengthText, 45 * 60_000, '45 min'],
    [lengthText, 120 * 60_000, '2h'],
    [lengthText, 65 * 60_000, '1h 05m'],
    [untilText, 0, 'now'],
    [untilText, 61_000, 'in 2m'],
    [untilText, 65 * 60_000, 'in 1h 5m'],
    [untilText, 120 * 60_000, 'in 2h'],
  ] as const)('%o(%i) is %s', (fn, ms, text) => {
    expect(fn(ms)).toBe(text);
  });
});
