// The arithmetic behind the charts, apart from their drawing.

export interface Slice {
  key: string;
  label: string;
  ms: number;
  colour: string;
}

export interface FoldedSlice extends Slice {
  folded?: Slice[];
}

export const OTHER_COLOUR = 'var(--fg-ghost)';

/**
 * Drops empty slices, sorts largest first (or keeps the given order when
 * `ordered`) and folds those beyond the legend limit into one "Other (n)"
 * slice once more than limit + 1 remain (with foldSingle, even one extra
 * slice is folded).
 */
export function donutSlices(slices: Slice[], limit = 6, foldSingle = false, ordered = false): FoldedSlice[] {
  const kept = slices.filter((s) => s.ms > 0);
  const sorted = ordered ? kept : kept.sort((a, b) => b.ms - a.ms);
  const fold = foldSingle ? sorted.length > limit : sorted.length > limit + 1;
  if (!fold) return sorted;
  const rest = sorted.slice(limit);
  return [
    ...sorted.slice(0, limit),
    {
      key: '__other',
      label: `Other (${rest.length})`,
      ms: rest.reduce((sum, s) => sum + s.ms, 0),
      colour: OTHER_COLOUR,
      folded: rest,
    },
  ];
}

const STEPS = [0.5, 1, 2, 4, 5, 10, 20, 25, 50, 100, 200, 500];

/** Ticks in hours for a column chart whose largest column is maxHours tall. */
export function columnTicks(maxHours: number): number[] {
  const top = Math.max(1, maxHours);
  const step = STEPS.find((s) => top / s <= 4) ?? 1000;
  const ticks: number[] = [];
  let t = 0;
  for (; t <= top + 1e-9; t += step) ticks.push(t);
  if (ticks[ticks.length - 1] < maxHours) ticks.push(t);
  return ticks;
}

/** Every k-th column gets a label, k = ceil(columns / 16). */
export function labelEvery(columns: number): number {
  return Math.max(1, Math.ceil(columns / 16));
}

/** Room kept between two neighbouring labels, in px. */
export const LABEL_SPACE_PX = 8;

/**
 * Every k-th column gets a label, so that labels as wide as the widest one
 * never meet: `rowPx` is the width of the label row, split into `columns`
 * columns with `gapPx` between them. Unmeasured (0 px) gives `labelEvery`.
 */
export function labelStride(columns: number, widestPx: number, rowPx: number, gapPx: number): number {
  const every = labelEvery(columns);
  if (columns <= 0 || rowPx <= 0) return every;
  const pitch = (rowPx + gapPx) / columns;
  return Math.max(every, Math.ceil((widestPx + LABEL_SPACE_PX) / pitch));
}

/** Points along a circle for an SVG arc from angle a0 to a1 (radians, 0 at 12 o'clock, clockwise). */
export function arcPath(cx: number, cy: number, r: number, a0: number, a1: number): string {
  const pt = (a: number) => [cx + r * Math.sin(a), cy - r * Math.cos(a)];
  const [x0, y0] = pt(a0);
  const [x1, y1] = pt(a1);
  const large = a1 - a0 > Math.PI ? 1 : 0;
  return `M ${x0.toFixed(3)} ${y0.toFixed(3)} A ${r} ${r} 0 ${large} 1 ${x1.toFixed(3)} ${y1.toFixed(3)}`;
}
