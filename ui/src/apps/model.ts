// Pure rules of the apps screen: which rows the filters keep and which part of
// a day the timeline shows.
import type { Segment, TrackedApp } from '../foundation/types';
import { visibleHours, type HourSpan } from '../shared/timeline';

export type TypeFilter = 'all' | 'app' | 'site';
export type StatusFilter = 'all' | 'active' | 'excluded';

/** Apps of the chosen kind and status whose name or identifier holds the search text, ignoring case. */
export function filterApps(apps: TrackedApp[], type: TypeFilter, status: StatusFilter, search: string): TrackedApp[] {
  const needle = search.trim().toLowerCase();
  return apps.filter((a) => {
    if (type !== 'all' && a.kind !== type) return false;
    if (status === 'active' && a.excluded) return false;
    if (status === 'excluded' && !a.excluded) return false;
    if (!needle) return true;
    return a.displayName.toLowerCase().includes(needle) || a.identifier.toLowerCase().includes(needle);
  });
}

export interface DayItem {
  segment: Segment;
  app: string;
  start: number;
  end: number;
}

/** The day's segments but breaks (manual and idle), clipped to [dayStart, dayEnd); an open one ends at now. */
export function dayItems(segments: Segment[], dayStart: number, dayEnd: number, now: number): DayItem[] {
  const out: DayItem[] = [];
  for (const s of segments) {
    if (s.kind === 'break') continue;
    const end = Math.min(s.endedAt ?? now, dayEnd);
    const start = Math.max(s.startedAt, dayStart);
    if (s.startedAt >= dayEnd || end <= dayStart) continue;
    out.push({ segment: s, app: s.app, start, end: Math.max(start, end) });
  }
  return out;
}

/** Visible hours counted from midnight: 8 to 20, widened to the items and to now when it falls inside the day. */
export function dayHourSpan(items: DayItem[], dayStart: number, dayHours: number, now: number): HourSpan {
  const hours = items.map((i) => ({ start: (i.start - dayStart) / 3_600_000, end: (i.end - dayStart) / 3_600_000 }));
  const nowHour = (now - dayStart) / 3_600_000;
  if (nowHour >= 0 && nowHour < dayHours) hours.push({ start: nowHour, end: nowHour });
  return visibleHours(hours, dayHours);
}

/**
 * The app record behind a timeline row: the first item of that name points to
 * it by id, site domain or bundle id, in that order; else the name matches.
 */
export function appForName(name: string, items: DayItem[], apps: TrackedApp[]): TrackedApp | undefined {
  const first = items.find((i) => i.app === name)?.segment;
  if (first) {
    const keys: [keyof TrackedApp, string | null][] = [
      ['id', first.appId],
      ['identifier', first.domain],
      ['identifier', first.bundleId],
    ];
    for (const [field, key] of keys) {
      const hit = key ? apps.find((a) => a[field] === key) : undefined;
      if (hit) return hit;
    }
  }
  return apps.find((a) => a.displayName === name || a.identifier === name);
}

const STEP = 300_000;

/** Where a key moves the pinned playhead: arrows by five minutes, Home and End to the ends; null for other keys. */
export function playheadAfterKey(key: string, from: number, a: number, b: number): number | null {
  const clamp = (t: number) => Math.min(Math.max(t, a), b);
  if (key === 'ArrowRight') return clamp(from + STEP);
  if (key === 'ArrowLeft') return clamp(from - STEP);
  if (key === 'Home') return a;
  if (key === 'End') return b;
  return null;
}

/** Where the playhead rests when nobody placed it: at now on its own day, else at the end of the day's last activity (the window's start without any), kept inside [a, b]. */
export function restingPlayhead(items: DayItem[], a: number, b: number, now: number, dayStart: number, dayEnd: number): number {
  const nowInDay = now >= dayStart && now < dayEnd;
  const lastEnd = items.length ? Math.max(...items.map((i) => i.end)) - 1 : a;
  return Math.min(Math.max(nowInDay ? now : lastEnd, a), b);
}

/** The apps active at an instant, each once, in the day's order. */
export function appsAt(items: DayItem[], t: number): string[] {
  return [...new Set(items.filter((i) => i.start <= t && t <= i.end).map((i) => i.app))];
}
