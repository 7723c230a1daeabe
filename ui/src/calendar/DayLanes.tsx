// The day timeline's drawn pieces beside and on the entry lane: hour labels,
// the activity strip, taken breaks, the now line and the category and
// project lanes. Each gets the lane's scale as `yOf` (an instant to pixels).
import type { BreakRecord, Segment, TimeEntry } from '../foundation/types';
import { breakEnd, takenBreaks } from '../shared/breakText';
import { clockText, durationText } from '../shared/format';
import { hourLabel } from '../shared/timeline';
import type { BlockLabels } from './EntryBlock';

const HOUR = 3_600_000;
type YOf = (t: number) => number;

export function HourLabels({ dayStart, hours, hourHeight }: { dayStart: number; hours: number; hourHeight: number }) {
  return (
    <div className="relative w-14 shrink-0">
      {Array.from({ length: hours - 1 }, (_, i) => i + 1).map((h) => (
        <span
          key={h}
          className="absolute right-2 -translate-y-1/2 text-[0.625rem] text-fg-faint tabular-nums"
          style={{ top: h * hourHeight }}
        >
          {hourLabel(new Date(dayStart + h * HOUR).getHours())}
        </span>
      ))}
    </div>
  );
}

export function ActivityStrip({ segments, now, yOf }: { segments: Segment[]; now: number; yOf: YOf }) {
  return (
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
  );
}

export function BreakBlocks({ breaks, now, yOf }: { breaks: BreakRecord[]; now: number; yOf: YOf }) {
  return takenBreaks(breaks).map((b) => {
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
  });
}

/** Now across the lane, or the recording entry's badge at its end. */
export function NowLine({ top, running, now }: { top: number; running: TimeEntry | undefined; now: number }) {
  return (
    <div className="pointer-events-none absolute inset-x-0 z-20" style={{ top }}>
      {running ? (
        <span
          title={`Recording since ${clockText(running.startedAt)}`}
          className="absolute right-1 -translate-y-1/2 rounded-full bg-danger px-2 py-0.5 text-[0.625rem] text-white"
        >
          Recording · {durationText(now - running.startedAt)}
        </span>
      ) : (
        <>
          <span className="absolute -left-1 size-2 -translate-y-1/2 rounded-full bg-danger" />
          <div className="border-t border-danger" />
        </>
      )}
    </div>
  );
}

/**
 * One side lane: each entry's category or project beside its block. These
 * stay raw buttons: each is a positioned block of the timeline, out of the
 * tab order (the entry lane's blocks carry the focus).
 */
export function SideLane({
  lane,
  entries,
  labelsOf,
  geometry,
  onSelect,
}: {
  lane: 'category' | 'project';
  entries: TimeEntry[];
  labelsOf: (e: TimeEntry) => BlockLabels;
  geometry: (e: TimeEntry) => { top: number; height: number };
  onSelect: (id: string) => void;
}) {
  return (
    <div className="relative w-[114px] shrink-0 border-r border-line-soft">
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
  );
}
