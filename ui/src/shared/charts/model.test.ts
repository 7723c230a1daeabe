import { describe, expect, it } from 'vitest';
import { columnTicks, donutSlices, labelEvery, labelStride, type Slice } from './model';

const slices = (n: number): Slice[] =>
  Array.from({ length: n }, (_, i) => ({ key: `s${i}`, label: `S${i}`, ms: (n - i) * 1000, colour: '#000' }));

describe('donut slices', () => {
  it.each([
    ['seven slices show all seven', slices(7), false, 7, null],
    ['eight slices show six and one fold of two', slices(8), false, 7, 'Other (2)'],
    ['seven with fold-single fold one', slices(7), true, 7, 'Other (1)'],
    ['empty slices are dropped', [...slices(3), { key: 'z', label: 'Z', ms: 0, colour: '#000' }], false, 3, null],
  ])('%s', (_name, input, foldSingle, count, otherLabel) => {
    const shown = donutSlices(input, 6, foldSingle);
    expect(shown).toHaveLength(count);
    expect(shown.find((s) => s.folded)?.label ?? null).toBe(otherLabel);
  });

  it('sorts largest first and sums the fold', () => {
    const shown = donutSlices([...slices(8)].reverse());
    expect(shown.slice(0, 6).map((s) => s.key)).toEqual(['s0', 's1', 's2', 's3', 's4', 's5']);
    expect(shown[6].ms).toBe(2000 + 1000);
    expect(shown[6].folded?.map((s) => s.key)).toEqual(['s6', 's7']);
  });
});

describe('column scale', () => {
  it.each([
    [0, [0, 0.5, 1]],
    [1.2, [0, 0.5, 1, 1.5]],
    [7.5, [0, 2, 4, 6, 8]],
    [8, [0, 2, 4, 6, 8]],
    [19, [0, 5, 10, 15, 20]],
    [3000, [0, 1000, 2000, 3000]],
  ])('largest column %f h gives ticks %j', (max, ticks) => {
    expect(columnTicks(max)).toEqual(ticks);
  });

  it.each([
    [7, 1],
    [16, 1],
    [17, 2],
    [31, 2],
    [365, 23],
  ])('%i columns label every %i', (n, k) => {
    expect(labelEvery(n)).toBe(k);
  });
});

describe('label stride', () => {
  // Twelve week labels ("Oct 12") about 36 px wide, columns 4 px apart.
  it.each([
    ['unmeasured keeps the count rule', 12, 36, 0, 1],
    ['wide columns label every week', 12, 36, 800, 1],
    ['42 px columns leave too little room between labels', 12, 36, 460, 2],
    ['very narrow columns skip more', 12, 36, 200, 3],
    ['a year of days never labels more often than the count rule', 365, 20, 5000, 23],
  ])('%s', (_, columns, widest, row, k) => {
    expect(labelStride(columns, widest, row, 4)).toBe(k);
  });
});
