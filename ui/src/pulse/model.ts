// The pulse panel's figures apart from their drawing: the live status line,
// today's totals against the target, the break line and the stopwatch list.
import type { ActivityTick, BreakState, Category, Project, TimeEntry, Timer, TrackingHours } from '../foundation/types';
import { countdownText, untilText } from '../shared/breakText';
import { OTHER_COLOUR, type Slice } from '../shared/charts/model';
import { startOfDay } from '../shared/dates';
import { entryDuration } from '../shared/entries';
import { clockText, durationText } from '../shared/format';
import { captureProblemText, nextTrackingStart } from '../shared/tracking';

export const MAX_TIMERS = 3;
export const MAX_LEGEND = 4;
const DAY = 86_400_000;

export type Dot = 'ghost' | 'accent' | 'soft' | 'danger';

export interface LiveLine {
  dot: Dot;
  pulsing: boolean;
  text: string;
  detail: string | null;
  /** The capture button: pause while active, resume while not; none before the first value. */
  button: 'pause' | 'resume' | null;
}

export function isActive(live: ActivityTick): boolean {
  return live.trackingActive;
}

/** "at 9:00 AM", "tomorrow at 9:00 AM", or "Mon at 9:00 AM". */
export function startsText(start: Date, now: number): string {
  const time = clockText(start);
  const days = Math.round((startOfDay(start).getTime() - startOfDay(new Date(now)).getTime()) / DAY);
  if (days <= 0) return `at ${time}`;
  if (days === 1) return `tomorrow at ${time}`;
  return `${start.toLocaleDateString(undefined, { weekday: 'short' })} at ${time}`;
}

export function liveLine(
  live: ActivityTick | null,
  running: TimeEntry | undefined,
  catalog: { categories: Map<string, Category>; projects: Map<string, Project> },
  hours: TrackingHours,
  now: number,
): LiveLine {
  if (!live) return { dot: 'ghost', pulsing: false, text: 'Checking capture…', detail: null, button: null };
  if (live.captureProblem) {
    const { headline, detail } = captureProblemText(live.captureProblem);
    return { dot: 'danger', pulsing: false, text: headline, detail, button: isActive(live) ? 'pause' : 'resume' };
  }
  if (isActive(live)) {
    const idle = live.idleMs ?? 0;
    if (live.idleThresholdMs !== undefined && idle >= live.idleThresholdMs)
      return {
        dot: 'ghost',
        pulsing: false,
        text: `Idle ${durationText(idle)} · not counting`,
        detail: "Counting resumes when you're back",
        button: 'pause',
      };
    const text = live.current ? `Tracking · ${live.current.app}` : 'Tracking active';
    let detail: string | null = live.current?.title || null;
    if (running) {
      const name =
        (running.projectId ? catalog.projects.get(running.projectId)?.name : undefined) ??
        (running.categoryId ? catalog.categories.get(running.categoryId)?.name : undefined) ??
        running.description;
      detail = `${name} · since ${clockText(running.startedAt)}`;
    }
    return { dot: 'accent', pulsing: true, text, detail, button: 'pause' };
  }
  if (!live.captureEnabled)
    return { dot: 'soft', pulsing: false, text: 'Tracking paused', detail: 'Nothing is recorded until you resume', button: 'resume' };
  const start = nextTrackingStart(hours, now);
  return {
    dot: 'soft',
    pulsing: false,
    text: 'Outside tracking hours',
    detail: start ? `Starts ${startsText(start, now)}` : null,
    button: 'resume',
  };
}

export interface TodayTotals {
  workedMs: number;
  slices: Slice[];
  ratio: number;
  percent: number;
  remainingMs: number;
}

/** Today's time per category and the worked part of it against the daily target. */
export function todayTotals(entries: TimeEntry[], categories: Map<string, Category>, targetMs: number, now: number): TodayTotals {
  const byCategory = new Map<string, number>();
  let workedMs = 0;
  for (const e of entries) {
    const ms = entryDuration(e, now);
    const key = e.categoryId ?? 'none';
    byCategory.set(key, (byCategory.get(key) ?? 0) + ms);
    const category = e.categoryId ? categories.get(e.categoryId) : undefined;
    if (!category || category.countsAsWork !== false) workedMs += ms;
  }
  const slices = [...byCategory]
    .filter(([, ms]) => ms > 0)
    .map(([key, ms]) => {
      const category = key === 'none' ? undefined : categories.get(key);
      return {
        key,
        label: key === 'none' ? 'Uncategorized' : (category?.name ?? 'Uncategorized'),
        ms,
        colour: key === 'none' ? OTHER_COLOUR : (category?.color ?? OTHER_COLOUR),
      };
    })
    .sort((a, b) => b.ms - a.ms);
  const ratio = targetMs > 0 ? workedMs / targetMs : 0;
  return { workedMs, slices, ratio, percent: Math.round(ratio * 100), remainingMs: targetMs - workedMs };
}

export type BreakLineView = { kind: 'onBreak'; text: string } | { kind: 'waiting'; text: string; paused: boolean };

export function breakLine(state: BreakState, now: number): BreakLineView {
  const c = state.current;
  if (c && c.endedAt == null) {
    const left = c.startedAt + c.plannedMs - now;
    return { kind: 'onBreak', text: left > 0 ? `On ${c.label.toLowerCase()} · ${countdownText(left)} left` : `${c.label} is over` };
  }
  if (state.pausedUntil != null) return { kind: 'waiting', text: `Reminders paused until ${clockText(state.pausedUntil)}`, paused: true };
  if (state.next) {
    const name = state.next.source === 'scheduled' ? state.next.label : 'Next break';
    return { kind: 'waiting', text: `${name} ${untilText(state.next.at - now)}`, paused: false };
  }
  return { kind: 'waiting', text: 'Break reminders are off', paused: false };
}

/** Running stopwatches first, each group in the given order; the first few and how many more. */
export function listedTimers(timers: Timer[]): { shown: Timer[]; more: number } {
  const ordered = [...timers.filter((t) => t.startedAt !== null), ...timers.filter((t) => t.startedAt === null)];
  return { shown: ordered.slice(0, MAX_TIMERS), more: Math.max(0, ordered.length - MAX_TIMERS) };
}
