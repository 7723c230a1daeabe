// Keeps the selected entry's block in view on the day and week timelines:
// walking a review with J and K, or opening an entry from elsewhere, scrolls
// the block's scroller just enough to show it. The scroll follows the block's
// geometry, not the page: a block far from the view is not drawn until the
// scroll brings its band in. Runs in the page's render (main) thread after
// React has committed.
import { useLayoutEffect, useRef, type RefObject } from 'react';
import { revealScroll, type Extent } from './geometry';

/**
 * Scrolls `scroller` once per newly selected id, when `extentOf` places it
 * (its entry is loaded; px from the top of the lanes, which start below the
 * sticky `head`) and `ready` answers true (the view's first scroll position
 * is set); `moved` is told after it scrolls.
 */
export function useRevealSelected(
  scroller: RefObject<HTMLElement | null>,
  head: RefObject<HTMLElement | null>,
  selectedId: string | null,
  ready: () => boolean,
  extentOf: (id: string) => Extent | null,
  moved: () => void,
): void {
  const revealed = useRef<string | null>(null);
  useLayoutEffect(() => {
    if (selectedId === null) {
      revealed.current = null;
      return;
    }
    const el = scroller.current;
    if (!el || !ready() || revealed.current === selectedId) return;
    const extent = extentOf(selectedId);
    if (!extent) return;
    revealed.current = selectedId;
    const cover = head.current?.offsetHeight ?? 0;
    const next = revealScroll(el.scrollTop, el.clientHeight, cover, extent.top + cover, extent.height);
    if (next === el.scrollTop) return;
    el.scrollTop = next;
    moved();
  });
}
