// A stable colour per name, and per-app totals.
import type { Segment } from '../foundation/types';

export const NAME_PALETTE = [
  '#75a4e5',
  '#56c2b1',
  '#52b788',
  '#df84b5',
  '#e4817d',
  '#9aa6b4',
  '#bfa181',
  '#707bf0',
  '#66b1df',
  '#9b87df',
] as const;

/** 32-bit FNV-1a over the UTF-16 code units. */
export function fnv1a32(text: string): number {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash >>> 0;
}

export function nameColourIndex(name: string): number {
  return fnv1a32(name) % NAME_PALETTE.length;
}

export function nameColour(name: string): string {
  return NAME_PALETTE[nameColourIndex(name)];
}

/**
 * Colours for a set of names: in code-unit order each name takes its own
 * hash colour, or the next one not yet taken. The same set always gets the
 * same colours, whatever order it arrives in.
 */
export function nameColours(names: Iterable<string>): Map<string, string> {
  const distinct = [...new Set(names)].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const taken = new Set<number>();
  const out = new Map<string, string>();
  for (const name of distinct) {
    const own = nameColourIndex(name);
    let index = own;
    for (let step = 0; step < NAME_PALETTE.length && taken.has(index); step++) {
      index = (index + 1) % NAME_PALETTE.length;
    }
    if (taken.has(index)) index = own;
    taken.add(index);
    out.set(name, NAME_PALETTE[index]);
  }
  return out;
}

export interface AppTotal {
  app: string;
  ms: number;
}

/** Time per app of every segment but breaks, an open one running to now; largest first. */
export function appTotals(segments: Segment[], now: number): AppTotal[] {
  const totals = new Map<string, number>();
  for (const s of segments) {
    if (s.kind === 'break') continue;
    const ms = Math.max(0, (s.endedAt ?? now) - s.startedAt);
    totals.set(s.app, (totals.get(s.app) ?? 0) + ms);
  }
  return [...totals].map(([app, ms]) => ({ app, ms })).sort((a, b) => b.ms - a.ms);
}
