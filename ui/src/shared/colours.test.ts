import { describe, expect, it } from 'vitest';
import type { Segment } from '../foundation/types';
import { appTotals, fnv1a32, NAME_PALETTE, nameColour, nameColourIndex, nameColours } from './colours';

// Find names by brute force rather than hard-coding hash values.
function namesWithIndex(index: number, count: number): string[] {
  const out: string[] = [];
  for (let i = 0; out.length < count; i++) if (nameColourIndex(`app${i}`) === index) out.push(`app${i}`);
  return out;
}

describe('name colours', () => {
  it('hashes UTF-16 code units with FNV-1a', () => {
    expect(fnv1a32('')).toBe(2166136261);
    expect(fnv1a32('a')).toBe(0xe40c292c);
    expect(nameColour('a')).toBe(NAME_PALETTE[0xe40c292c % 10]);
  });

  it('gives the next free colour to the later of two colliding names, in any order', () => {
    const [first, second] = namesWithIndex(3, 2).sort();
    const expected = new Map([
      [first, NAME_PALETTE[3]],
      [second, NAME_PALETTE[4]],
    ]);
    expect(nameColours([second, first])).toEqual(expected);
    expect(nameColours([first, second, first])).toEqual(expected);
  });

  it('lets an eleventh name reuse its own colour', () => {
    const names = Array.from({ length: 11 }, (_, i) => `n${i}`);
    const colours = nameColours(names);
    expect(new Set([...colours.values()].slice(0, 10)).size).toBe(10);
    const last = [...names].sort().at(-1)!;
    expect(colours.get(last)).toBe(nameColour(last));
  });
});

describe('app totals', () => {
  it('sums per app without breaks, runs an open segment to now, largest first', () => {
    const segs = [
      { app: 'Editor', kind: 'activity', startedAt: 0, endedAt: 100 },
      { app: 'Terminal', kind: 'activity', startedAt: 100, endedAt: 250 },
      { app: 'Editor', kind: 'focus', startedAt: 250, endedAt: null },
      { app: 'Break', kind: 'break', startedAt: 300, endedAt: 900 },
      { app: 'Late', kind: 'activity', startedAt: 2000, endedAt: null },
    ] as Segment[];
    expect(appTotals(segs, 400)).toEqual([
      { app: 'Editor', ms: 250 },
      { app: 'Terminal', ms: 150 },
      { app: 'Late', ms: 0 },
    ]);
  });
});
