// The day timeline from 05:00 to 05:00: hour labels, the activity strip, the
// entry lane (draw on it to add a session) and the category and project lanes.
import { useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type WheelEvent } from 'react';
import type { BreakRecord, Segment, TimeEntry } from '../foundation/types';
import { breakEnd, takenBreaks } from '../shared/breakText';
import { EmptyState } from '../shared/controls/basic';
import { effectiveEnd, runningEntry } from '../shared/entries';
import { clockSpanText, clockText, durationText } from '../shared/format';
import { hourLabel } from '../shared/timeline';
import { EntryBlock, type BlockLabels, type BlockStatus } from './EntryBlock';
import { dragSpan, keyboardSpan, type Span } from './geometry';
import { ScrollMemory } from './model';
import { SplitPicker } from './SplitPicker';
import { TimelineEmpty } from './TimelineEmpty';
import { useRevealSelected } from './useRevealSelected';

const HOUR = 3_600_000;
const memory = new ScrollMemory<{ top: number; hourHeight: number }>();

export interface TimelineProps {
  entries: TimeEntry[];
  now: number;
  selectedId: string | null;
  statusOf: (e: TimeEntry) => BlockStatus;
  labelsOf: (e: TimeEntry) => BlockLabels;
  onSelect: (id: string) => void;
  split: { entryId: string; at: number } | null;
  onPickSplit: (at: number) => void;
}

export function DayView({
  dayStart,
  dayEnd,
  entries,
  segments,
  breaks,
  now,
  loading,
  selectedId,
  statusOf,
  labelsOf,
  onSelect,
  onClearSelection,
  onCreate,
  split,
  onPickSplit,
}: TimelineProps & {
  dayStart: number;
  dayEnd: number;
  segments: Segment[];
  breaks: BreakRecord[];
  loading: boolean;
  onClearSelection: () => void;
  onCreate: (span: Span) => void;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  const lane = useRef<HTMLDivElement>(null);
  const hours = Math.round((dayEnd - dayStart) / HOUR);
  const key = `calendar:day:${dayStart}`;
  const [hourHeight, setHourHeight] = useState(() => memory.get(key)?.hourHeight ?? 60);
  const [drag, setDrag] = useState<{ from: number; to: number; y0: number; moved: boolean } | null>(null);

  const yOf = (t: number) => ((t - dayStart) / HOUR) * hourHeight;
  const timeAt = (y: number) => dayStart + (y / hourHeight) * HOUR;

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
  }, [key, hourHeight]);

  const head = useRef<HTMLDivElement>(null);
  useRevealSelected(scroller, head, selectedId, () => firstPlace.current === null);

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

  const laneY = (clientY: number) => clientY - (lane.current?.getBoundingClientRect().top ?? 0);
  const onDown = (e: ReactPointerEvent) => {
    if (e.button !== 0 || split) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const y = laneY(e.clientY);
    setDrag({ from: timeAt(y), to: timeAt(y), y0: y, moved: false });
  };
  const onMove = (e: ReactPointerEvent) => {
    if (!drag) return;
    const y = laneY(e.clientY);
    setDrag({ ...drag, to: timeAt(y), moved: drag.moved || Math.abs(y - drag.y0) >= 3 });
  };
  const onUp = (e: ReactPointerEvent) => {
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

  const running = runningEntry(entries, now);
  const nowInDay = now >= dayStart && now < dayEnd;
  const nowY = running ? yOf(effectiveEnd(running, now)) + 1 : yOf(now);
  const height = hours * hourHeight;
  const geometry = (e: TimeEntry) => {
    const top = yOf(Math.max(dayStart, e.startedAt));
    return { top, height: Math.max(4, yOf(Math.min(dayEnd, effectiveEnd(e, now))) - top - 2) };
  };
  const selected = split ? entries.find((e) => e.id === split.entryId) : undefined;
  const future = dayStart > now;

  return (
    <div
      ref={scroller}
      className="no-scrollbar relative min-h-0 flex-1 overflow-y-auto [scrollbar-width:none]"
      onScroll={remember}
      onWheel={onWheel}
      data-testid="day-view"
    >
      <div ref={head} className="sticky top-0 z-30 flex border-b border-line bg-panel text-[0.6875rem] tracking-wide text-fg-soft uppercase">
        <div className="w-14 shrink-0" />
        <div className="w-2.5 shrink-0" />
        <div className="flex-1 px-2 py-1.5">Time Entries</div>
        <div className="w-[114px] shrink-0 px-2 py-1.5">Category</div>
        <div className="w-[114px] shrink-0 px-2 py-1.5">Projects</div>
      </div>
      <div className="relative flex" style={{ height }}>
        <div className="relative w-14 shrink-0">
          {Array.from({ length: hours - 1 }, (_, i) => i + 1).map((h) => (
            <span key={h} className="absolute right-2 -translate-y-1/2 text-[0.625rem] text-fg-faint tabular-nums" style={{ top: h * hourHeight }}>
              {hourLabel(new Date(dayStart + h * HOUR).getHours())}
            </span>
          ))}
        </div>
        <div className="relative w-2.5 shrink-0" aria-label="Activity">
          {segments
            .filter((s) => s.kind !== 'break')
            .map((s) => {
              const top = yOf(s.startedAt);
              return (
                <div
                  key={s.id}
                  title={`${s.app}: ${s.title}`}
                  className={`absolute inset-x-0.5 rounded-sm ${s.entryId ? 'bg-accent' : 'bg-fg-ghost'}`}
                  style={{ top, height: Math.max(3, yOf(s.endedAt ?? now) - top) }}
                />
              );
            })}
        </div>
        <div
          ref={lane}
          role="button"
          tabIndex={0}
          aria-label="Drag to add a session"
          title="Drag to add a session"
          data-testid="entry-lane"
          data-day-start={dayStart}
          data-hour-height={hourHeight}
          className="relative flex-1 touch-none border-x border-line-soft outline-none select-none"
          onPointerDown={onDown}
          onPointerMove={onMove}
          onPointerUp={onUp}
          onPointerCancel={() => setDrag(null)}
          onKeyDown={(e) => {
            if (e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
            e.preventDefault();
            onCreate(keyboardSpan(now, dayStart, dayEnd));
          }}
        >
          {Array.from({ length: hours - 1 }, (_, i) => i + 1).map((h) => (
            <div key={h} className="pointer-events-none absolute inset-x-0 border-t border-line-soft" style={{ top: h * hourHeight }} />
          ))}
          {takenBreaks(breaks).map((b) => {
            const start = b.startedAt ?? now;
            const top = yOf(start);
            const h = Math.max(4, yOf(breakEnd(b, now)) - top - 2);
            const len = durationText(breakEnd(b, now) - start);
            return (
              <div
                key={b.id}
                title={`${clockText(start)} · ${len}`}
                className="pointer-events-none absolute inset-x-0.5 overflow-hidden rounded-md bg-surface-strong px-2 text-[0.625rem] text-fg-soft"
                style={{ top, height: h }}
              >
                {h >= 12 && `Break ${len}`}
              </div>
            );
          })}
          {entries.map((e) => {
            const g = geometry(e);
            return (
              <EntryBlock
                key={e.id}
                entry={e}
                status={statusOf(e)}
                end={effectiveEnd(e, now)}
                top={g.top}
                height={g.height}
                narrow={false}
                selected={e.id === selectedId}
                labels={labelsOf(e)}
                onSelect={() => onSelect(e.id)}
              />
            );
          })}
          {selected && split && (
            <SplitPicker
              start={selected.startedAt}
              end={effectiveEnd(selected, now)}
              proposed={split.at}
              {...geometry(selected)}
              yOf={yOf}
              timeAt={timeAt}
              onPick={onPickSplit}
            />
          )}
          {preview && (
            <div
              className="pointer-events-none absolute inset-x-0.5 rounded-md border-2 border-dashed border-accent bg-accent-soft px-2 text-xs text-fg-strong"
              style={{ top: yOf(preview.startedAt), height: yOf(preview.endedAt) - yOf(preview.startedAt) }}
            >
              {clockSpanText(preview.startedAt, preview.endedAt)}
            </div>
          )}
          {nowInDay && (
            <div className="pointer-events-none absolute inset-x-0 z-20" style={{ top: nowY }}>
              {running ? (
                <span title={`Recording since ${clockText(running.startedAt)}`} className="absolute right-1 -translate-y-1/2 rounded-full bg-danger px-2 py-0.5 text-[0.625rem] text-white">
                  Recording · {durationText(now - running.startedAt)}
                </span>
              ) : (
                <>
                  <span className="absolute -left-1 size-2 -translate-y-1/2 rounded-full bg-danger" />
                  <div className="border-t border-danger" />
                </>
              )}
            </div>
          )}
          {entries.length === 0 && !loading && (
            <TimelineEmpty usual={Math.max(0, yOf(dayStart + 4 * HOUR))} nowY={nowInDay ? nowY : null} laneHeight={height} head={head}>
              {future ? (
                <EmptyState title="Nothing here yet" hint="This day hasn't happened yet." />
              ) : (
                <EmptyState title="No entries recorded for this day" hint="Activity appears here automatically as you use your computer." />
              )}
            </TimelineEmpty>
          )}
        </div>
        {(['category', 'project'] as const).map((lane) => (
          <div key={lane} className="relative w-[114px] shrink-0 border-r border-line-soft">
            {entries.map((e) => {
              const label = labelsOf(e)[lane];
              if (lane === 'project' && !e.projectId) return null;
              const g = geometry(e);
              const text = label?.name ?? (lane === 'category' ? 'Uncategorized' : 'Unknown project');
              return (
                <button
                  key={e.id}
                  type="button"
                  tabIndex={-1}
                  onClick={() => onSelect(e.id)}
                  className="absolute inset-x-1 overflow-hidden rounded-md px-1.5 text-left text-[0.625rem] text-fg"
                  style={{
                    top: g.top,
                    height: g.height,
                    background: label ? `color-mix(in srgb, ${label.colour} 20%, transparent)` : 'var(--bg-surface-1)',
                  }}
                >
                  <span className="block truncate pt-0.5">{text}</span>
                </button>
              );
            })}
          </div>
        ))}
      </div>
    </div>
  );
}
