// The band of a day or week timeline whose blocks are drawn: a dense week
// holds about a thousand entries, and drawing only those near the view keeps
// a step and a scroll cheap. Runs in the page's render (main) thread: the
// band is measured after each render and on each scroll, and the state
// changes only when the band moves by a whole step.
import { useCallback, useEffect, useLayoutEffect, useState, type RefObject } from 'react';
import { drawnBand, type Shown } from './geometry';

// Nothing is drawn before the first measure; the first layout pass measures
// before anything is painted.
const NOTHING: Shown = { from: 0, to: 0 };

/**
 * The band of the lanes inside `scroller` to draw, in px from the lanes' top
 * (below the sticky `head`), in whole steps of `step` px; and the function to
 * call on the scroller's scroll events.
 */
export function useDrawnBand(
  scroller: RefObject<HTMLElement | null>,
  head: RefObject<HTMLElement | null>,
  step: number,
): [Shown, () => void] {
  const [band, setBand] = useState<Shown>(NOTHING);
  const measure = useCallback(() => {
    const el = scroller.current;
    if (!el) return;
    const next = drawnBand(el.scrollTop - (head.current?.offsetHeight ?? 0), el.clientHeight, step);
    setBand((prev) => (prev.from === next.from && prev.to === next.to ? prev : next));
  }, [scroller, head, step]);
  // After every render: a new range, a restored place, a reveal or a zoom
  // moves the view without a scroll event reaching us first.
  useLayoutEffect(measure);
  useEffect(() => {
    const el = scroller.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const watch = new ResizeObserver(measure);
    watch.observe(el);
    return () => watch.disconnect();
  }, [scroller, measure]);
  return [band, measure];
}
