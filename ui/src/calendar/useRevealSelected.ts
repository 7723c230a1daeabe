// Keeps the selected entry's block in view on the day and week timelines:
// walking a review with J and K, or opening an entry from elsewhere, scrolls
// the block's scroller just enough to show it. Runs in the page's render
// (main) thread after React has laid the blocks out.
import { useLayoutEffect, useRef, type RefObject } from 'react';
import { revealScroll } from './geometry';

/**
 * Scrolls `scroller` once per newly selected id, when its block
 * (`[data-entry-id]`) is on the page and `ready` answers true (the view's
 * first scroll position is set); `head` is the sticky head that covers the
 * scroller's top.
 */
export function useRevealSelected(
  scroller: RefObject<HTMLElement | null>,
  head: RefObject<HTMLElement | null>,
  selectedId: string | null,
  ready: () => boolean,
): void {
  const revealed = useRef<string | null>(null);
  useLayoutEffect(() => {
    if (selectedId === null) {
      revealed.current = null;
      return;
    }
    const el = scroller.current;
    if (!el || !ready() || revealed.current === selectedId) return;
    const block = [...el.querySelectorAll<HTMLElement>('[data-entry-id]')].find((b) => b.dataset.entryId === selectedId);
    if (!block) return;
    revealed.current = selectedId;
    const box = block.getBoundingClientRect();
    const top = box.top - el.getBoundingClientRect().top + el.scrollTop;
    const next = revealScroll(el.scrollTop, el.clientHeight, head.current?.offsetHeight ?? 0, top, box.height);
    if (next !== el.scrollTop) el.scrollTop = next;
  });
}
