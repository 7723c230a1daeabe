// The day timeline's scale and place: the hour height (Ctrl+wheel zooms
// about the pointer) and the scroll position, both remembered per day for
// the session.
import { useLayoutEffect, useRef, useState, type RefObject, type WheelEvent } from 'react';
import { ScrollMemory } from './model';

const HOUR = 3_600_000;
const memory = new ScrollMemory<{ top: number; hourHeight: number }>();

export function useDayScale(scroller: RefObject<HTMLDivElement | null>, dayStart: number, dayEnd: number, now: number) {
  const hours = Math.round((dayEnd - dayStart) / HOUR);
  const key = `calendar:day:${dayStart}`;
  const [hourHeight, setHourHeight] = useState(() => memory.get(key)?.hourHeight ?? 60);

  // First show: the remembered place, else now centred outside 09:00–17:00, else 09:00 at the top.
  // The place is set once the lane has its new hour height: set at once, a
  // place below the old, shorter lane would be cut to its end (after about
  // 19:00 neither now nor the recording entry would be in view).
  const firstPlace = useRef<{ top: number; hourHeight: number } | null>(null);
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const saved = memory.get(key);
    const viewport = el.clientHeight || 480;
    const hh = saved?.hourHeight ?? Math.max(24, viewport / 8);
    let top = saved?.top;
    if (top === undefined) {
      const h = new Date(now).getHours();
      const inDay = now >= dayStart && now < dayEnd;
      top = inDay && (h < 9 || h >= 17) ? ((now - dayStart) / HOUR) * hh - viewport / 2 : ((9 * HOUR - 5 * HOUR) / HOUR) * hh;
    }
    firstPlace.current = { top: Math.max(0, top), hourHeight: hh };
    setHourHeight(hh);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  useLayoutEffect(() => {
    const el = scroller.current;
    const place = firstPlace.current;
    if (!el || !place || place.hourHeight !== hourHeight) return;
    el.scrollTop = place.top;
    firstPlace.current = null;
  }, [key, hourHeight, scroller]);

  const remember = () => scroller.current && memory.set(key, { top: scroller.current.scrollTop, hourHeight });

  const onWheel = (e: WheelEvent) => {
    if (!e.ctrlKey && !e.metaKey) return;
    const el = scroller.current;
    if (!el) return;
    const viewport = el.clientHeight;
    const next = Math.min(viewport / 2, Math.max(viewport / hours, hourHeight * Math.exp(-0.01 * e.deltaY)));
    const pointer = e.clientY - el.getBoundingClientRect().top;
    const hourUnder = (el.scrollTop + pointer) / hourHeight;
    setHourHeight(next);
    el.scrollTop = hourUnder * next - pointer;
  };

  return {
    hours,
    hourHeight,
    remember,
    onWheel,
    /** True once the first place is set, so revealing the selection may scroll. */
    placed: () => firstPlace.current === null,
  };
}
