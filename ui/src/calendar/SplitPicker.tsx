// Picks a split point over the selected entry's block: it follows the
// pointer to the minute; arrows move it, Enter or a click picks it.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { clockText } from '../shared/format';
import { splitPickRange } from '../review/model';

const MINUTE = 60_000;

export function SplitPicker({
  start,
  end,
  proposed,
  top,
  height,
  yOf,
  timeAt,
  onPick,
}: {
  start: number;
  end: number;
  proposed: number;
  top: number;
  height: number;
  yOf: (t: number) => number;
  timeAt: (y: number) => number;
  onPick: (at: number) => void;
}) {
  const { min, max } = splitPickRange(start, end);
  const clamp = (t: number) => Math.min(max, Math.max(min, Math.round(t / MINUTE) * MINUTE));
  const [at, setAt] = useState(() => clamp(proposed));
  const self = useRef<HTMLDivElement>(null);
  useEffect(() => self.current?.focus(), []);
  const onKey = (e: KeyboardEvent) => {
    const step = (e.shiftKey ? 5 : 1) * MINUTE;
    if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
      e.preventDefault();
      e.stopPropagation();
      setAt((a) => clamp(a + (e.key === 'ArrowUp' ? -step : step)));
    } else if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      e.stopPropagation();
      onPick(at);
    }
  };
  const label = `Split here, at ${clockText(at)}`;
  return (
    <div
      ref={self}
      role="slider"
      tabIndex={0}
      aria-label={label}
      aria-valuemin={min}
      aria-valuemax={max}
      aria-valuenow={at}
      aria-valuetext={clockText(at)}
      className="absolute inset-x-0 z-20 cursor-row-resize outline-none"
      style={{ top, height }}
      onPointerDown={(e) => e.stopPropagation()}
      onPointerMove={(e) => {
        const box = (e.currentTarget.parentElement as HTMLElement).getBoundingClientRect();
        setAt(clamp(timeAt(e.clientY - box.top)));
      }}
      onClick={() => onPick(at)}
      onKeyDown={onKey}
    >
      <div className="pointer-events-none absolute inset-x-0 border-t-2 border-dashed border-accent" style={{ top: yOf(at) - top }}>
        <span className="absolute -top-2.5 right-1 rounded bg-accent px-1 text-[0.625rem] text-accent-fg">✂ {clockText(at)}</span>
      </div>
    </div>
  );
}
