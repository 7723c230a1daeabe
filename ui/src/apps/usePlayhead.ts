// The apps timeline's playhead: where the pointer hovers, where it was pinned
// by a click, a drag or the keys, and where it rests otherwise. A pin belongs
// to the day it was made on.
import { useRef, useState, type KeyboardEvent, type PointerEvent, type RefObject } from 'react';
import { playheadAfterKey } from './model';

export function usePlayhead(strip: RefObject<HTMLDivElement | null>, day: number, a: number, b: number, resting: number) {
  const [pin, setPin] = useState<{ day: number; at: number } | null>(null);
  const [hover, setHover] = useState<number | null>(null);
  const dragging = useRef(false);
  const pinned = pin && pin.day === day ? pin.at : null;
  const setPinned = (at: number) => setPin({ day, at });
  const clamp = (t: number) => Math.min(Math.max(t, a), b);
  const timeAt = (clientX: number) => {
    const rect = strip.current?.getBoundingClientRect();
    if (!rect || rect.width === 0) return resting;
    return clamp(a + ((clientX - rect.left) / rect.width) * (b - a));
  };

  const handlers = {
    onPointerDown: (e: PointerEvent<HTMLDivElement>) => {
      e.currentTarget.setPointerCapture?.(e.pointerId);
      dragging.current = true;
      const t = timeAt(e.clientX);
      setHover(t);
      setPinned(t);
    },
    onPointerMove: (e: PointerEvent<HTMLDivElement>) => {
      const t = timeAt(e.clientX);
      setHover(t);
      if (dragging.current) setPinned(t);
    },
    onPointerUp: (e: PointerEvent<HTMLDivElement>) => {
      const t = timeAt(e.clientX);
      setHover(t);
      setPinned(t);
      dragging.current = false;
    },
    onPointerCancel: () => {
      dragging.current = false;
      setHover(null);
    },
    onPointerLeave: () => !dragging.current && setHover(null),
    onKeyDown: (e: KeyboardEvent<HTMLDivElement>) => {
      const next = playheadAfterKey(e.key, pinned ?? resting, a, b);
      if (next === null) return;
      e.preventDefault();
      setPinned(next);
    },
  };
  return { head: pinned ?? resting, shown: hover ?? pinned ?? resting, handlers };
}
