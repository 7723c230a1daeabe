// The apps timeline's strip: one bar per stretch of an app along the day's
// visible hours, the now line, the playhead (a slider) and the hour labels,
// with what was active under the playhead said below.
import type { KeyboardEvent, PointerEvent, RefObject } from 'react';
import { clockText, durationText, hourText } from '../shared/format';
import type { DayItem } from './model';

const HOUR = 3_600_000;

export interface StripHandlers {
  onPointerDown: (e: PointerEvent<HTMLDivElement>) => void;
  onPointerMove: (e: PointerEvent<HTMLDivElement>) => void;
  onPointerUp: (e: PointerEvent<HTMLDivElement>) => void;
  onPointerCancel: () => void;
  onPointerLeave: () => void;
  onKeyDown: (e: KeyboardEvent<HTMLDivElement>) => void;
}

export function ActivityStrip({
  strip,
  items,
  colours,
  dayStart,
  hours,
  a,
  b,
  now,
  head,
  shown,
  underText,
  handlers,
}: {
  strip: RefObject<HTMLDivElement | null>;
  items: DayItem[];
  colours: Map<string, string>;
  dayStart: number;
  hours: number[];
  a: number;
  b: number;
  now: number;
  head: number;
  shown: number;
  underText: string;
  handlers: StripHandlers;
}) {
  const place = (t: number) => `${((Math.min(Math.max(t, a), b) - a) / (b - a)) * 100}%`;
  return (
    <div className="rounded-lg border border-line bg-panel p-4">
      <div
        ref={strip}
        role="slider"
        tabIndex={0}
        aria-label="Activity playhead"
        aria-valuemin={a}
        aria-valuemax={b}
        aria-valuenow={shown}
        aria-valuetext={`${clockText(shown)}: ${underText}`}
        {...handlers}
        className="relative mt-5 h-36 cursor-col-resize touch-none focus-visible:outline-2 focus-visible:outline-accent-text"
      >
        {hours.map((h) => (
          <span key={h} aria-hidden className="absolute inset-y-0 w-px bg-line-soft" style={{ left: place(dayStart + h * HOUR) }} />
        ))}
        {items.map((i) => (
          <span
            key={`${i.segment.id}-${i.start}`}
            title={`${i.app} · ${durationText(i.end - i.start)}`}
            className="absolute inset-y-4 rounded-sm"
            style={{
              left: place(i.start),
              width: `max(2px, calc(${place(i.end)} - ${place(i.start)}))`,
              background: colours.get(i.app),
              opacity: 0.85,
            }}
          />
        ))}
        {now >= a && now <= b && (
          <span aria-hidden className="absolute inset-y-0 border-l border-dashed border-accent" style={{ left: place(now) }} />
        )}
        <span aria-hidden className="absolute inset-y-0 w-0.5 -translate-x-1/2 bg-accent" style={{ left: place(head) }}>
          <span className="absolute -top-1 left-1/2 size-2.5 -translate-x-1/2 rounded-full bg-accent" />
        </span>
        <span
          aria-hidden
          className="absolute -top-5 -translate-x-1/2 rounded bg-surface-strong px-1 text-[10px] text-fg-strong"
          style={{ left: `clamp(32px, ${place(shown)}, calc(100% - 32px))` }}
        >
          {clockText(shown)}
        </span>
      </div>
      <div className="relative mt-1 h-4 text-[10px] text-fg-faint">
        {hours.map((h) => (
          <span
            key={h}
            data-testid="apps-hour"
            className="absolute -translate-x-1/2 whitespace-nowrap"
            style={{ left: place(dayStart + h * HOUR) }}
          >
            {hourText(dayStart + h * HOUR)}
          </span>
        ))}
      </div>
      <p aria-live="polite" className="mt-2 text-xs text-fg-soft">
        {clockText(shown)} · {underText}
      </p>
    </div>
  );
}
