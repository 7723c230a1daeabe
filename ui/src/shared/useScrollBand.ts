// The part of an element that its scrolling ancestor shows, for lists that
// draw only the rows in view. Measured before the first paint, then follows
// scrolling and size changes; null while there is no layout to measure (and
// always in a test page without one).
import { useLayoutEffect, useState, type RefObject } from 'react';

export interface Band {
  /** Pixels from the element's top to the top of the view (negative while the element starts below it). */
  from: number;
  to: number;
}

/** The nearest ancestor that scrolls, else the page's own scrolling element. */
export function scrollParent(element: HTMLElement): HTMLElement | null {
  for (let p = element.parentElement; p; p = p.parentElement) {
    const overflow = getComputedStyle(p).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return p;
  }
  return document.scrollingElement as HTMLElement | null;
}

export function useScrollBand(ref: RefObject<HTMLElement | null>): [Band | null, HTMLElement | null] {
  const [band, setBand] = useState<Band | null>(null);
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  // The element may appear only after a first render without it (a loading state).
  useLayoutEffect(() => {
    const element = ref.current;
    if (element && !(scroller && scroller.contains(element))) setScroller(scrollParent(element));
  });
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element || !scroller) return;
    let frame = 0;
    const measure = () => {
      frame = 0;
      const view = scroller.clientHeight;
      if (view <= 0) return setBand(null);
      const from = scroller.getBoundingClientRect().top - element.getBoundingClientRect().top;
      setBand((b) => (b && b.from === from && b.to === from + view ? b : { from, to: from + view }));
    };
    const later = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };
    measure();
    scroller.addEventListener('scroll', later, { passive: true });
    const resized = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(later);
    resized?.observe(scroller);
    resized?.observe(element);
    return () => {
      cancelAnimationFrame(frame);
      scroller.removeEventListener('scroll', later);
      resized?.disconnect();
    };
  }, [ref, scroller]);
  return [band, scroller];
}
