// The band of a day or week timeline whose blocks are drawn: a dense week
// holds about a thousand entries, and drawing only those near the view keeps
// a step and a scroll cheap. Runs in the page's render (main) thread: the
// band is measured after each render and on each scroll, and the state
// changes only when the band moves by a whole step. Measuring reads the
// layout, so it runs only when the place can have moved (never after every
// render: a loading view renders many times a frame).
import { useCallback, useEffect, useLayoutEffect, useState, type RefObject } from 'react';
import { drawnBand, type Shown } from './geometry';

// Nothing is drawn before the first measure; the first layout pass measures
// before anything is painted.
const NOTHING: Shown = { from: 0, to: 0 };

/**
 * The band of the lanes inside `scroller` to draw, in px from the lanes' top
 * (below the sticky `head`), in whole steps of `step` px; and the function to
 * call when the view may have moved (its scroll events, a reveal). `place`
 * names the range shown: a new one is measured once its first scroll
 * position is set.
 */
export function useDrawnBand(
  scroller: RefObject<HTMLElement | null>,
  head: RefObject<HTMLElement | null>,
  step: number,
  place: unknown,
): [Shown, () => void] {
  const [band, setBand] = useState<Shown>(NOTHING);
  const measure = useCallback(() => {
    const el = scroller.current;
    if (!el) return;
    const next = drawnBand(el.scrollTop - (head.current?.offsetHeight ?? 0), el.clientHeight, step);
    setBand((prev) => (prev.from === next.from && prev.to === next.to ? prev : next));
  }, [scroller, head, step]);
  // A new range's restored place or a zoom moves the view before any scroll
  // event reaches us: measured before the first paint.
  useLayoutEffect(measure, [measure, place]);
  useEffect(() => {
    const el = scroller.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const watch = new ResizeObserver(measure);
    watch.observe(el);
    return () => watch.disconnect();
  }, [scroller, measure]);
  return [band, measure];
}
