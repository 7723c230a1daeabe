// Pure geometry of the calendar's timelines: the drag-to-add grid, the text
// density and lines of an entry block, and what the views keep in sight.

/** New entries drawn on the timeline snap to five minutes. */
export const DRAG_GRID_MS = 300_000;

export type BlockDensity = 'full' | 'compact' | 'line' | 'sliver';

/** How much text fits an entry block of the given height in px. */
export function blockDensity(heightPx: number): BlockDensity {
  if (heightPx >= 72) return 'full';
  if (heightPx >= 26) return 'compact';
  if (heightPx >= 12) return 'line';
  return 'sliver';
}

/** Line heights (px) of a block's texts and the height its padding and borders take. */
interface LineMetrics {
  title: number;
  time: number;
  chips: number;
  padding: number;
}

const WIDE_LINES: Record<BlockDensity, LineMetrics> = {
  full: { title: 18, time: 16.5, chips: 15, padding: 22 },
  compact: { title: 17.25, time: 15.75, chips: 15, padding: 10 },
  line: { title: 18, time: 0, chips: 0, padding: 2 },
  sliver: { title: 0, time: 0, chips: 0, padding: 0 },
};
const NARROW_LINES: Record<BlockDensity, LineMetrics> = {
  full: { title: 13.125, time: 12.5, chips: 12.5, padding: 10 },
  compact: { title: 13.125, time: 12.5, chips: 12.5, padding: 6 },
  line: { title: 13.125, time: 0, chips: 0, padding: 2 },
  sliver: { title: 0, time: 0, chips: 0, padding: 0 },
};

/** The most lines a block's title and its chips may take. */
export interface BlockLines {
  title: number;
  chips: number;
  /** Whether the time text (with chips and status on a compact block) is shown. */
  time: boolean;
  metrics: LineMetrics;
}

/** Compact blocks show their time text from this height. */
export const COMPACT_TIME_PX = 40;
const MAX_ROUNDS = 32;

/**
 * How many lines the title and the chips of a block of `height` px may take:
 * one each, then one more for each in turn while it fits the height. Narrow
 * (week) blocks show no chips; a one-line block never grows.
 */
export function blockLines(height: number, narrow: boolean): BlockLines {
  const density = blockDensity(height);
  const metrics = (narrow ? NARROW_LINES : WIDE_LINES)[density];
  const time = density === 'full' || (density === 'compact' && height >= COMPACT_TIME_PX);
  if (density === 'sliver') return { title: 0, chips: 0, time: false, metrics };
  const chipsShown = time && !narrow;
  let title = 1;
  let chips = chipsShown ? 1 : 0;
  if (density === 'line') return { title, chips, time, metrics };
  // A compact block's chips share the time text's row.
  const chipRow = density === 'full' ? metrics.chips : 0;
  let used = metrics.padding + metrics.title + (time ? metrics.time : 0) + (chipsShown ? chipRow : 0);
  for (let round = 0; round < MAX_ROUNDS; round++) {
    const before = used;
    if (used + metrics.title <= height) {
      title++;
      used += metrics.title;
    }
    if (chipsShown && used + metrics.chips <= height) {
      chips++;
      used += metrics.chips;
    }
    if (used === before) break;
  }
  return { title, chips, time, metrics };
}

type Snap = (x: number) => number;
// The grid is measured from the day start (05:00 local), so it stays on
// clock minutes whatever the zone's offset from UTC.
const snapper =
  (origin: number, how: (q: number) => number): Snap =>
  (t) =>
    origin + how((t - origin) / DRAG_GRID_MS) * DRAG_GRID_MS;

export interface Span {
  startedAt: number;
  endedAt: number;
}

/**
 * The entry a drag from `from` to `to` draws inside [dayStart, dayEnd): the
 * pressed end snaps outwards, the released end to the nearest grid line.
 * Null when the result is shorter than one grid step.
 */
export function dragSpan(from: number, to: number, dayStart: number, dayEnd: number): Span | null {
  const down = snapper(dayStart, Math.floor);
  const up = snapper(dayStart, Math.ceil);
  const nearest = snapper(dayStart, Math.round);
  let startedAt: number;
  let endedAt: number;
  if (to >= from) {
    startedAt = down(from);
    endedAt = nearest(to);
  } else {
    endedAt = up(from);
    startedAt = nearest(to);
  }
  startedAt = Math.max(dayStart, startedAt);
  endedAt = Math.min(dayEnd, endedAt);
  return endedAt - startedAt >= DRAG_GRID_MS ? { startedAt, endedAt } : null;
}

/** The five-minute entry the keyboard adds: at now, or at the day's last slot for a past day. */
export function keyboardSpan(now: number, dayStart: number, dayEnd: number): Span {
  const at = Math.min(now, dayEnd - DRAG_GRID_MS);
  const startedAt = Math.max(dayStart, snapper(dayStart, Math.floor)(at));
  return { startedAt, endedAt: startedAt + DRAG_GRID_MS };
}

/** Room the day's empty-state text keeps clear around the now line, in px. */
export const EMPTY_STATE_GAP_PX = 12;

/** The part of a timeline lane in view, in px from the lane's top. */
export interface Shown {
  from: number;
  to: number;
}

/**
 * Top of a timeline's empty-state text: centred in the part of the lane in
 * view (at `usual` while nothing is measured) and moved off the now line,
 * to the side of the line with more room in view.
 */
export function emptyStateTop(shown: Shown | null, usual: number, height: number, nowY: number | null, laneHeight: number): number {
  const lo = Math.max(0, shown?.from ?? 0);
  const hi = Math.min(laneHeight, shown?.to ?? laneHeight);
  const fit = (top: number) => Math.min(Math.max(0, top), Math.max(0, laneHeight - height));
  const at = fit(shown ? (lo + hi - height) / 2 : usual);
  if (nowY === null || nowY < at - EMPTY_STATE_GAP_PX || nowY > at + height + EMPTY_STATE_GAP_PX) return at;
  const below = nowY + EMPTY_STATE_GAP_PX;
  const above = nowY - EMPTY_STATE_GAP_PX - height;
  if (below + height <= hi) return fit(below);
  if (above >= lo) return fit(above);
  return fit(hi - nowY >= nowY - lo ? below : above);
}

/** Room kept between a revealed block and the edge of the view, in px. */
export const REVEAL_MARGIN_PX = 8;

/**
 * The scroll position that brings a block at [top, top + height) of the
 * scrolled content into a view of `view` px whose first `cover` px lie under
 * a sticky head. Unchanged when the block is already wholly in view;
 * otherwise the smallest move that shows it, and its top when it is taller
 * than the view.
 */
export function revealScroll(scrollTop: number, view: number, cover: number, top: number, height: number): number {
  const first = scrollTop + cover;
  const last = scrollTop + view;
  if (top >= first && top + height <= last) return scrollTop;
  const room = view - cover - 2 * REVEAL_MARGIN_PX;
  if (top < first || height > room) return Math.max(0, top - cover - REVEAL_MARGIN_PX);
  return top + height + REVEAL_MARGIN_PX - view;
}

/** A block's vertical extent on a lane, in px from the lane's top. */
export interface Extent {
  top: number;
  height: number;
}

/** A band that draws every block: the view is not measured (hidden, or no layout). */
export const WHOLE_LANE: Shown = { from: -Infinity, to: Infinity };

/**
 * The part of a lane to draw while `view` px of it are shown from `scrollTop`
 * (px from the lane's top): the view and half a view above and below,
 * widened outwards to whole steps of `step` px, so that a small scroll keeps
 * the same band and draws nothing new.
 */
export function drawnBand(scrollTop: number, view: number, step: number): Shown {
  if (view <= 0 || step <= 0) return WHOLE_LANE;
  const margin = view / 2;
  return {
    from: Math.floor((scrollTop - margin) / step) * step,
    to: Math.ceil((scrollTop + view + margin) / step) * step,
  };
}

/**
 * A lane's blocks ordered by top, with the lowest bottom reached by any block
 * so far (`reach`, never falling), so that the blocks meeting a band are
 * found by two binary searches even when a long block starts far above it.
 */
export interface BandIndex<T> {
  items: T[];
  extents: Extent[];
  reach: number[];
}

export function bandIndex<T>(items: readonly T[], extentOf: (item: T) => Extent): BandIndex<T> {
  const placed = items.map((item) => ({ item, extent: extentOf(item) })).sort((a, b) => a.extent.top - b.extent.top);
  const reach: number[] = [];
  let low = -Infinity;
  for (const p of placed) {
    low = Math.max(low, p.extent.top + p.extent.height);
    reach.push(low);
  }
  return { items: placed.map((p) => p.item), extents: placed.map((p) => p.extent), reach };
}

/** The first index in [0, n) for which `past` holds (it holds for every later index too), else n. */
function firstWhere(n: number, past: (i: number) => boolean): number {
  let lo = 0;
  let hi = n;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (past(mid)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

/**
 * The blocks to draw: those whose extent meets the band, in top order, and
 * `always` (the selected block, so that focus and the reveal find it) wherever
 * it lies.
 */
export function blocksInBand<T>(index: BandIndex<T>, band: Shown, always?: T): T[] {
  const { items, extents, reach } = index;
  const first = firstWhere(items.length, (i) => reach[i] > band.from);
  const end = firstWhere(items.length, (i) => extents[i].top >= band.to);
  const drawn: T[] = [];
  for (let i = first; i < end; i++) {
    if (extents[i].top + extents[i].height > band.from || items[i] === always) drawn.push(items[i]);
  }
  const at = always === undefined ? -1 : items.indexOf(always);
  if (at >= 0 && at < first) drawn.unshift(items[at]);
  if (at >= end) drawn.push(items[at]);
  return drawn;
}
