import { describe, expect, it } from 'vitest';
import {
  bandIndex,
  blockDensity,
  blockLines,
  blocksInBand,
  drawnBand,
  dragSpan,
  emptyStateTop,
  keyboardSpan,
  revealScroll,
  WHOLE_LANE,
} from './geometry';

const at = (h: number, mi = 0, d = 10) => new Date(2026, 2, d, h, mi).getTime();
const dayStart = at(5);
const dayEnd = at(5, 0, 11);

describe('entry block density', () => {
  it.each([
    [200, 'full'],
    [72, 'full'],
    [71, 'compact'],
    [26, 'compact'],
    [25, 'line'],
    [12, 'line'],
    [11, 'sliver'],
    [0, 'sliver'],
  ])('%s px is %s', (h, density) => {
    expect(blockDensity(h)).toBe(density);
  });
});

describe('entry block lines', () => {
  // [height, narrow, title lines, chip lines, time text shown]
  it.each([
    ['a sliver shows nothing', 11, false, 0, 0, false],
    ['a one-line block never grows', 25, false, 1, 0, false],
    ['a short compact block has one title line', 39, false, 1, 0, false],
    ['a compact block adds its time row from 40 px', 40, false, 1, 1, true],
    ['a compact block grows its chips first when the title does not fit', 60, false, 1, 2, true],
    ['a compact block grows its title first', 70, false, 2, 1, true],
    ['a full block of 72 px keeps one line each', 72, false, 1, 1, true],
    ['a full block grows its title first', 90, false, 2, 1, true],
    ['then its chips', 105, false, 2, 2, true],
    ['a tall block grows both in rounds', 200, false, 5, 4, true],
    ['growth stops after 32 rounds', 5000, false, 33, 33, true],
    ['a narrow compact block grows its title', 39, true, 2, 0, false],
    ['a narrow full block shows no chips and grows its title', 72, true, 3, 0, true],
  ])('%s', (_name, height, narrow, title, chips, time) => {
    expect(blockLines(height, narrow)).toMatchObject({ title, chips, time });
  });
});

describe('drag to add', () => {
  it.each([
    ['down snaps the press down and the release to the nearest', at(10, 2), at(10, 44), at(10), at(10, 45)],
    ['up snaps the press up and the release to the nearest', at(10, 44), at(10, 2), at(10), at(10, 45)],
    ['down across midnight', at(23, 51), at(0, 33, 11), at(23, 50), at(0, 35, 11)],
    ['clamped to the day start', at(5), at(4, 50), null, null],
    ['clamped to the day end', at(4, 40, 11), at(6, 0, 11), at(4, 40, 11), at(5, 0, 11)],
  ])('%s', (_name, from, to, start, end) => {
    const span = dragSpan(from, to, dayStart, dayEnd);
    expect(span).toEqual(start === null ? null : { startedAt: start, endedAt: end });
  });

  it.each([
    ['within one slot', at(10, 1), at(10, 2)],
    ['rounding back to the press', at(10, 6), at(10, 7)],
    ['upwards to the same slot', at(10, 4), at(10, 3)],
  ])('creates nothing for a drag %s', (_name, from, to) => {
    expect(dragSpan(from, to, dayStart, dayEnd)).toBeNull();
  });

  it.each([
    ['now, rounded down', at(14, 38), at(14, 35)],
    ['the last slot of a past day', at(12, 0, 12), at(4, 55, 11)],
    ['the first slot of a future day', at(3, 0), at(5)],
  ])('keyboard adds five minutes at %s', (_name, now, start) => {
    expect(keyboardSpan(now, dayStart, dayEnd)).toEqual({ startedAt: start, endedAt: start + 300_000 });
  });
});

describe('empty-state text', () => {
  // The text is 100 px high in a 2000 px lane; its usual place is 400 px.
  it.each([
    ['nothing measured, no now line: its usual place', null, null, 400],
    ['nothing measured, a line through it: under the line', null, 450, 462],
    ['in view: centred in the part shown', [1200, 1700], null, 1400],
    ['a line well clear of the centre leaves it centred', [1200, 1700], 1250, 1400],
    ['a line through the centre: under it while that fits the view', [1200, 1700], 1450, 1462],
    ['a line low in the view: over it', [1200, 1500], 1395, 1283],
    ['a short view: to the side with more room', [1200, 1310], 1290, 1178],
    ['the view past the lane end: kept inside the lane', [1950, 2400], null, 1900],
    ['the view above the lane (a head over it): kept inside the lane', [-300, 40], null, 0],
  ])('%s', (_name, shown, nowY, top) => {
    const band = shown === null ? null : { from: shown[0], to: shown[1] };
    expect(emptyStateTop(band, 400, 100, nowY, 2000)).toBe(top);
  });
});

describe('revealing the selected block', () => {
  // A 500 px view scrolled to 1000 px, its first 30 px under the sticky head:
  // blocks from 1030 to 1500 of the content are in view.
  it.each([
    ['a block in view stays put', 1100, 60, 1000],
    ['a block touching both edges stays put', 1030, 470, 1000],
    ['a block under the head scrolls up to clear it', 1010, 60, 972],
    ['a block above the view scrolls up to its top', 200, 60, 162],
    ['a block below the view scrolls down to its end', 1700, 60, 1268],
    ['a block cut by the view end scrolls just past it', 1480, 40, 1028],
    ['a block taller than the view shows its top', 1400, 900, 1362],
    ['a block at the content start scrolls to zero', 10, 40, 0],
  ])('%s', (_name, top, height, scrollTop) => {
    expect(revealScroll(1000, 500, 30, top, height)).toBe(scrollTop);
  });
});

describe('the band of blocks drawn', () => {
  // A 400 px view with 50 px steps: the view and 200 px above and below, widened to whole steps.
  it.each([
    ['at the top', 0, { from: -200, to: 600 }],
    ['between steps: widened outwards', 130, { from: -100, to: 750 }],
    ['a small scroll keeps the band', 140, { from: -100, to: 750 }],
    ['a scroll past a step moves it', 151, { from: -50, to: 800 }],
  ])('%s', (_name, scrollTop, band) => {
    expect(drawnBand(scrollTop, 400, 50)).toEqual(band);
  });

  it('draws the whole lane while the view is not measured', () => {
    expect(drawnBand(300, 0, 50)).toBe(WHOLE_LANE);
  });

  // Blocks given out of order; `long` starts far above the band and reaches into it.
  const blocks = [
    { id: 'late', top: 900, height: 50 },
    { id: 'above', top: 100, height: 50 },
    { id: 'long', top: 0, height: 420 },
    { id: 'edgeAbove', top: 350, height: 50 },
    { id: 'in', top: 450, height: 20 },
    { id: 'edgeBelow', top: 600, height: 10 },
    { id: 'startsIn', top: 590, height: 300 },
  ];
  const index = bandIndex(blocks, (b) => b);
  const ids = (drawn: typeof blocks) => drawn.map((b) => b.id);
  const byId = (id: string) => blocks.find((b) => b.id === id);

  it.each([
    ['blocks meeting the band, in top order', 400, undefined, ['long', 'in', 'startsIn']],
    ['a selected block above the band, in top order', 400, 'above', ['long', 'above', 'in', 'startsIn']],
    ['a selected block above everything drawn, first', 500, 'above', ['above', 'startsIn', 'edgeBelow']],
    ['a selected block below the band, last', 400, 'late', ['long', 'in', 'startsIn', 'late']],
    ['a selected block ending at the band', 400, 'edgeAbove', ['long', 'edgeAbove', 'in', 'startsIn']],
    ['a selected block in the band, once', 400, 'in', ['long', 'in', 'startsIn']],
  ])('%s', (_name, from, selected, drawn) => {
    const always = selected === undefined ? undefined : byId(selected);
    expect(ids(blocksInBand(index, { from, to: from + 200 }, always))).toEqual(drawn);
  });

  it('draws every block for the whole lane and none before the first measure', () => {
    expect(blocksInBand(index, WHOLE_LANE)).toHaveLength(blocks.length);
    expect(blocksInBand(index, { from: 0, to: 0 })).toEqual([]);
    expect(
      blocksInBand(
        bandIndex([], (b: { top: number; height: number }) => b),
        { from: 0, to: 100 },
      ),
    ).toEqual([]);
  });
});
