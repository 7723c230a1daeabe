// The empty-state text of the day and week timelines, kept in the part of the
// lane that is in view while the user scrolls (a view opened on an evening's
// now would otherwise leave it at the morning, out of sight).
import { useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { useScrollBand } from '../shared/useScrollBand';
import { emptyStateTop } from './geometry';

/**
 * Fills its positioned lane; `usual` is the text's top while nothing is
 * measured, `head` the sticky head that covers the scroller's top.
 */
export function TimelineEmpty({
  usual,
  nowY,
  laneHeight,
  head,
  children,
}: {
  usual: number;
  nowY: number | null;
  laneHeight: number;
  head: RefObject<HTMLElement | null>;
  children: ReactNode;
}) {
  const fill = useRef<HTMLDivElement>(null);
  const [band] = useScrollBand(fill);
  const box = useRef<HTMLDivElement>(null);
  const [height, setHeight] = useState(140);
  useLayoutEffect(() => {
    const h = box.current?.offsetHeight;
    if (h && h !== height) setHeight(h);
  });
  const shown = band ? { from: band.from + (head.current?.offsetHeight ?? 0), to: band.to } : null;
  return (
    <div ref={fill} className="pointer-events-none absolute inset-0" data-testid="timeline-empty">
      <div ref={box} className="absolute inset-x-0" style={{ top: emptyStateTop(shown, usual, height, nowY, laneHeight) }}>
        {children}
      </div>
    </div>
  );
}
