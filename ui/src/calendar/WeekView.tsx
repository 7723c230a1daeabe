// Seven day columns from Monday 05:00, entries placed by clock time; only the
// blocks near the view are drawn (a dense week holds about a thousand).
import { useLayoutEffect, useRef } from 'react';
import type { BreakRecord, TimeEntry } from '../foundation/types';
import { breakEnd, takenBreaks } from '../shared/breakText';
import { Tooltip } from '../shared/controls/Tooltip';
import { addDays, dayBucketStart, sameDay } from '../shared/dates';
import { effectiveEnd, entryDuration, isReviewable } from '../shared/entries';
import { clockText, durationText, hoursShort } from '../shared/format';
import { hourLabel, hourPosition, visibleHours } from '../shared/timeline';
import { EntryBlock } from './EntryBlock';
import { bandIndex, blocksInBand } from './geometry';
import { ScrollMemory } from './model';
import type { TimelineProps } from './DayView';
import { SplitPicker } from './SplitPicker';
import { TimelineEmpty } from './TimelineEmpty';
import { useDrawnBand } from './useDrawnBand';
import { useRevealSelected } from './useRevealSelected';

const HOUR_PX = 56;
const LAST_HOUR = 29;
const memory = new ScrollMemory<{ top: number; left: number }>();
const weekday = new Intl.DateTimeFormat(undefined, { weekday: 'short' });

export function WeekView({
  weekStart,
  entries,
  breaks,
  now,
  loading,
  selectedId,
  statusOf,
  labelsOf,
  onSelect,
  onOpenDay,
  split,
  onPickSplit,
}: TimelineProps & { weekStart: Date; breaks: BreakRecord[]; loading: boolean; onOpenDay: (day: Date) => void }) {
  const scroller = useRef<HTMLDivElement>(null);
  const days = Array.from({ length: 7 }, (_, i) => dayBucketStart(addDays(weekStart, i)));
  const bucketOfDay = (d: Date) => [d.getTime(), dayBucketStart(addDays(d, 1)).getTime()] as const;
  const midnightOf = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate());
  const perDay = days.map((d) => {
    const [s, e] = bucketOfDay(d);
    return entries.filter((x) => x.startedAt >= s && x.startedAt < e);
  });
  const items = days.flatMap((d, i) => {
    const [s, e] = bucketOfDay(d);
    return [
      { start: hourPosition(s, midnightOf(d)), end: hourPosition(e, midnightOf(d)) },
      ...perDay[i].map((x) => ({
        start: hourPosition(x.startedAt, midnightOf(d)),
        end: hourPosition(effectiveEnd(x, now), midnightOf(d)),
      })),
    ];
  });
  const entryHours = days.flatMap((d, i) => perDay[i].map((x) => hourPosition(x.startedAt, midnightOf(d))));
  // The span covers every day's whole bucket, 05:00 to 05:00 of the next day (hour 29).
  const span = visibleHours(items, LAST_HOUR);
  span.first = Math.max(5, span.first);
  const yOf = (t: number, d: Date) => (hourPosition(t, midnightOf(d)) - span.first) * HOUR_PX;
  const key = `calendar:week:${days[0].getTime()}`;

  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const saved = memory.get(key);
    if (saved) {
      el.scrollTop = saved.top;
      el.scrollLeft = saved.left;
      return;
    }
    const today = days.find((d) => now >= bucketOfDay(d)[0] && now < bucketOfDay(d)[1]);
    if (today) {
      el.scrollTop = Math.max(0, yOf(now, today) - el.clientHeight / 2);
      return;
    }
    // Another week opens at 08:00, or at the hour of its earliest entry when that is sooner.
    const earliest = Math.min(8, ...entryHours);
    el.scrollTop = Math.max(0, (Math.floor(earliest) - span.first) * HOUR_PX);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  const head = useRef<HTMLDivElement>(null);
  const geometryOn = (d: Date) => (x: TimeEntry) => {
    const top = yOf(x.startedAt, d);
    return { top, height: Math.max(4, yOf(effectiveEnd(x, now), d) - top - 2) };
  };
  const [band, measure] = useDrawnBand(scroller, head, HOUR_PX, key);
  useRevealSelected(
    scroller,
    head,
    selectedId,
    () => true,
    (id) => {
      for (const [i, list] of perDay.entries()) {
        const x = list.find((e) => e.id === id);
        if (x) return geometryOn(days[i])(x);
      }
      return null;
    },
    measure,
  );

  const height = (span.last - span.first) * HOUR_PX;
  const nowDay = days.find((d) => now >= bucketOfDay(d)[0] && now < bucketOfDay(d)[1]);
  const todayY = nowDay ? yOf(now, nowDay) : null;
  const hours = Array.from({ length: span.last - span.first - 1 }, (_, i) => span.first + i + 1);

  return (
    <div
      ref={scroller}
      className="no-scrollbar relative min-h-0 flex-1 overflow-auto [scrollbar-width:none]"
      data-testid="week-view"
      data-drawn-from={band.from}
      data-drawn-to={band.to}
      aria-busy={loading}
      onScroll={(e) => {
        memory.set(key, { top: e.currentTarget.scrollTop, left: e.currentTarget.scrollLeft });
        measure();
      }}
    >
      <div ref={head} className="sticky top-0 z-30 flex border-b border-line bg-panel">
        <div className="w-12 shrink-0" />
        {days.map((d, i) => {
          const total = perDay[i].reduce((s, x) => s + entryDuration(x, now), 0);
          const open = perDay[i].filter(isReviewable).length;
          const today = sameDay(d, new Date(now - 5 * 3_600_000));
          return (
            <Tooltip key={i} text="Open this day">
              <button
                type="button"
                onClick={() => onOpenDay(d)}
                className="flex min-w-0 flex-1 flex-col items-center gap-0.5 px-1 py-1.5 text-xs hover:bg-surface"
              >
                <span className="flex items-center gap-1.5">
                  <span className="text-fg-soft">{weekday.format(d)}</span>
                  <span
                    className={
                      today
                        ? 'flex size-5 items-center justify-center rounded-full bg-accent font-semibold text-accent-fg'
                        : 'text-fg-strong'
                    }
                  >
                    {d.getDate()}
                  </span>
                </span>
                <span className="text-[0.625rem] text-fg-soft">
                  {hoursShort(total)}
                  {open > 0 && <span className="ml-1 text-review">· {open}</span>}
                </span>
              </button>
            </Tooltip>
          );
        })}
      </div>
      <div className="relative flex" style={{ height }}>
        <div className="relative w-12 shrink-0">
          {hours.map((h) => (
            <span
              key={h}
              className="absolute right-1.5 -translate-y-1/2 text-[0.625rem] text-fg-faint tabular-nums"
              style={{ top: (h - span.first) * HOUR_PX }}
            >
              {hourLabel(h)}
            </span>
          ))}
        </div>
        {days.map((d, i) => {
          const weekend = i >= 5;
          const [s, e] = bucketOfDay(d);
          const isToday = now >= s && now < e;
          const selected = split ? perDay[i].find((x) => x.id === split.entryId) : undefined;
          const geometry = geometryOn(d);
          const drawn = blocksInBand(
            bandIndex(perDay[i], geometry),
            band,
            perDay[i].find((x) => x.id === selectedId),
          );
          return (
            <div key={i} className={`relative min-w-0 flex-1 border-l border-line-soft ${weekend ? 'bg-surface' : ''}`}>
              {hours.map((h) => (
                <div
                  key={h}
                  className="pointer-events-none absolute inset-x-0 border-t border-line-soft"
                  style={{ top: (h - span.first) * HOUR_PX }}
                />
              ))}
              {takenBreaks(breaks)
                .filter((b) => (b.startedAt ?? 0) >= s && (b.startedAt ?? 0) < e)
                .map((b) => {
                  const top = yOf(b.startedAt ?? now, d);
                  return (
                    <div
                      key={b.id}
                      title={`${clockText(b.startedAt ?? now)} · ${durationText(breakEnd(b, now) - (b.startedAt ?? now))}`}
                      className="absolute inset-x-0.5 rounded bg-surface-strong"
                      style={{ top, height: Math.max(3, yOf(breakEnd(b, now), d) - top - 2) }}
                    />
                  );
                })}
              {drawn.map((x) => {
                const g = geometry(x);
                return (
                  <EntryBlock
                    key={x.id}
                    entry={x}
                    status={statusOf(x)}
                    end={effectiveEnd(x, now)}
                    top={g.top}
                    height={g.height}
                    narrow
                    selected={x.id === selectedId}
                    labels={labelsOf(x)}
                    onSelect={onSelect}
                  />
                );
              })}
              {selected && split && (
                <SplitPicker
                  start={selected.startedAt}
                  end={effectiveEnd(selected, now)}
                  proposed={split.at}
                  {...geometry(selected)}
                  yOf={(t) => yOf(t, d)}
                  timeAt={(y) => {
                    const m = midnightOf(d);
                    return m.getTime() + (y / HOUR_PX + span.first) * 3_600_000;
                  }}
                  onPick={onPickSplit}
                />
              )}
              {isToday && (
                <div className="pointer-events-none absolute inset-x-0 z-20 border-t border-danger" style={{ top: yOf(now, d) }}>
                  <span className="absolute -top-1 -left-1 size-2 rounded-full bg-danger" />
                </div>
              )}
            </div>
          );
        })}
        {entries.length === 0 && !loading && (
          <TimelineEmpty usual={96} nowY={todayY} laneHeight={height} head={head}>
            <div className="py-6 text-center text-sm text-fg-soft">No entries recorded this week.</div>
          </TimelineEmpty>
        )}
      </div>
    </div>
  );
}
