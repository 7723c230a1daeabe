// The day timeline from 05:00 to 05:00: hour labels, the activity strip, the
// entry lane (draw on it to add a session) and the category and project lanes.
import { useRef } from 'react';
import type { BreakRecord, Segment, TimeEntry } from '../foundation/types';
import { EmptyState } from '../shared/controls/basic';
import { effectiveEnd, runningEntry } from '../shared/entries';
import { clockSpanText } from '../shared/format';
import { ActivityStrip, BreakBlocks, HourLabels, NowLine, SideLane } from './DayLanes';
import { EntryBlock, type BlockLabels, type BlockStatus } from './EntryBlock';
import { bandIndex, blocksInBand, keyboardSpan, type Span } from './geometry';
import { SplitPicker } from './SplitPicker';
import { TimelineEmpty } from './TimelineEmpty';
import { useDayScale } from './useDayScale';
import { useDrawnBand } from './useDrawnBand';
import { useLaneDrag } from './useLaneDrag';
import { useRevealSelected } from './useRevealSelected';

const HOUR = 3_600_000;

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
  const head = useRef<HTMLDivElement>(null);
  const { hours, hourHeight, remember, onWheel, placed } = useDayScale(scroller, dayStart, dayEnd, now);

  const yOf = (t: number) => ((t - dayStart) / HOUR) * hourHeight;
  const geometry = (e: TimeEntry) => {
    const top = yOf(Math.max(dayStart, e.startedAt));
    return { top, height: Math.max(4, yOf(Math.min(dayEnd, effectiveEnd(e, now))) - top - 2) };
  };
  const [band, measure] = useDrawnBand(scroller, head, hourHeight, dayStart);
  useRevealSelected(
    scroller,
    head,
    selectedId,
    placed,
    (id) => {
      const e = entries.find((x) => x.id === id);
      return e ? geometry(e) : null;
    },
    measure,
  );
  const drawn = blocksInBand(
    bandIndex(entries, geometry),
    band,
    entries.find((e) => e.id === selectedId),
  );

  const timeAt = (y: number) => dayStart + (y / hourHeight) * HOUR;
  const drag = useLaneDrag({ lane, timeAt, dayStart, dayEnd, disabled: !!split, onClearSelection, onCreate });
  const preview = drag.preview;

  const running = runningEntry(entries, now);
  const nowInDay = now >= dayStart && now < dayEnd;
  const nowY = running ? yOf(effectiveEnd(running, now)) + 1 : yOf(now);
  const height = hours * hourHeight;
  const selected = split ? entries.find((e) => e.id === split.entryId) : undefined;
  const future = dayStart > now;

  return (
    <div
      ref={scroller}
      className="no-scrollbar relative min-h-0 flex-1 overflow-y-auto [scrollbar-width:none]"
      onScroll={() => {
        remember();
        measure();
      }}
      onWheel={onWheel}
      data-testid="day-view"
      data-drawn-from={band.from}
      data-drawn-to={band.to}
      aria-busy={loading}
    >
      <div
        ref={head}
        className="sticky top-0 z-30 flex border-b border-line bg-panel text-[0.6875rem] tracking-wide text-fg-soft uppercase"
      >
        <div className="w-14 shrink-0" />
        <div className="w-2.5 shrink-0" />
        <div className="flex-1 px-2 py-1.5">Time Entries</div>
        <div className="w-[114px] shrink-0 px-2 py-1.5">Category</div>
        <div className="w-[114px] shrink-0 px-2 py-1.5">Projects</div>
      </div>
      <div className="relative flex" style={{ height }}>
        <HourLabels dayStart={dayStart} hours={hours} hourHeight={hourHeight} />
        <ActivityStrip segments={segments} now={now} yOf={yOf} />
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
          {...drag.handlers}
          onKeyDown={(e) => {
            if (e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
            e.preventDefault();
            onCreate(keyboardSpan(now, dayStart, dayEnd));
          }}
        >
          {Array.from({ length: hours - 1 }, (_, i) => i + 1).map((h) => (
            <div key={h} className="pointer-events-none absolute inset-x-0 border-t border-line-soft" style={{ top: h * hourHeight }} />
          ))}
          <BreakBlocks breaks={breaks} now={now} yOf={yOf} />
          {drawn.map((e) => {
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
          {nowInDay && <NowLine top={nowY} running={running} now={now} />}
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
        {(['category', 'project'] as const).map((side) => (
          <SideLane key={side} lane={side} entries={drawn} labelsOf={labelsOf} geometry={geometry} onSelect={onSelect} />
        ))}
      </div>
    </div>
  );
}
