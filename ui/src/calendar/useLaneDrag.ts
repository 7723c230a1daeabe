// Drawing a session on the day's entry lane: press, drag at least 3 px and
// release to propose a span; a press without a drag clears the selection.
import { useState, type PointerEvent as ReactPointerEvent, type RefObject } from 'react';
import { dragSpan, type Span } from './geometry';

export function useLaneDrag({
  lane,
  timeAt,
  dayStart,
  dayEnd,
  disabled,
  onClearSelection,
  onCreate,
}: {
  lane: RefObject<HTMLDivElement | null>;
  timeAt: (y: number) => number;
  dayStart: number;
  dayEnd: number;
  /** While a split is being picked the lane draws nothing. */
  disabled: boolean;
  onClearSelection: () => void;
  onCreate: (span: Span) => void;
}) {
  const [drag, setDrag] = useState<{ from: number; to: number; y0: number; moved: boolean } | null>(null);
  const laneY = (clientY: number) => clientY - (lane.current?.getBoundingClientRect().top ?? 0);
  const onPointerDown = (e: ReactPointerEvent) => {
    if (e.button !== 0 || disabled) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const y = laneY(e.clientY);
    setDrag({ from: timeAt(y), to: timeAt(y), y0: y, moved: false });
  };
  const onPointerMove = (e: ReactPointerEvent) => {
    if (!drag) return;
    const y = laneY(e.clientY);
    setDrag({ ...drag, to: timeAt(y), moved: drag.moved || Math.abs(y - drag.y0) >= 3 });
  };
  const onPointerUp = (e: ReactPointerEvent) => {
    if (!drag) return;
    const y = laneY(e.clientY);
    const moved = drag.moved || Math.abs(y - drag.y0) >= 3;
    setDrag(null);
    if (!moved) {
      onClearSelection();
      return;
    }
    const span = dragSpan(drag.from, timeAt(y), dayStart, dayEnd);
    if (span) onCreate(span);
  };
  const preview = drag?.moved ? dragSpan(drag.from, drag.to, dayStart, dayEnd) : null;
  return { handlers: { onPointerDown, onPointerMove, onPointerUp, onPointerCancel: () => setDrag(null) }, preview };
}
