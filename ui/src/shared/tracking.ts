// Work targets and tracking hours.
import type { Settings, TrackingHours } from '../foundation/types';
import { WEEKDAY_FIELDS } from '../foundation/types';
import type { Period } from './dates';

const HOUR = 3_600_000;

export const dailyTarget = (s: Pick<Settings, 'weeklyTargetHours'>) => (s.weeklyTargetHours / 5) * HOUR;
export const weeklyTarget = (s: Pick<Settings, 'weeklyTargetHours'>) => s.weeklyTargetHours * HOUR;

export function periodTarget(s: Pick<Settings, 'weeklyTargetHours'>, period: Period, days: number): number {
  if (period === 'day') return dailyTarget(s);
  if (period === 'week') return weeklyTarget(s);
  return (weeklyTarget(s) * days) / 7;
}

/** Minutes after midnight of "HH:MM", or null. */
export function parseTime(text: string): number | null {
  const m = /^(\d{1,2}):(\d{2})$/.exec(text);
  if (!m) return null;
  const h = Number(m[1]);
  const min = Number(m[2]);
  if (h > 23 || min > 59) return null;
  return h * 60 + min;
}

interface Window {
  start: number;
  end: number;
}

/** The tracking window of a date, or null for a day without one. */
export function trackingWindow(hours: TrackingHours, date: Date): Window | null {
  let startText = hours.defaultStart;
  let endText = hours.defaultEnd;
  if (hours.perDay) {
    const day = hours[WEEKDAY_FIELDS[(date.getDay() + 6) % 7]];
    if (!day.enabled) return null;
    startText = day.start;
    endText = day.end;
  }
  const start = parseTime(startText);
  const end = parseTime(endText);
  if (start === null || end === null || start === end) return null;
  return { start, end };
}

export function insideTrackingHours(hours: TrackingHours, instant: Date | number): boolean {
  if (!hours.enabled) return true;
  const d = new Date(instant);
  const window = trackingWindow(hours, d);
  if (!window) return false;
  const minute = d.getHours() * 60 + d.getMinutes();
  if (window.start < window.end) return window.start <= minute && minute < window.end;
  return minute >= window.start || minute < window.end;
}

/** The first window start after the instant, looking at its day and the 7 following. */
export function nextTrackingStart(hours: TrackingHours, instant: Date | number): Date | null {
  if (!hours.enabled) return null;
  const t = new Date(instant);
  for (let offset = 0; offset <= 7; offset++) {
    const day = new Date(t.getFullYear(), t.getMonth(), t.getDate() + offset);
    const window = trackingWindow(hours, day);
    if (!window) continue;
    const start = new Date(day.getFullYear(), day.getMonth(), day.getDate(), 0, window.start);
    if (start > t) return start;
  }
  return null;
}

const UNAVAILABLE = 'capture unavailable: ';

const sentence = (text: string) => {
  const t = text.charAt(0).toUpperCase() + text.slice(1);
  return /[.!?]$/.test(t) ? t : `${t}.`;
};

/** The capture problem as the status places show it: a headline and what it means for the user. */
export function captureProblemText(problem: string): { headline: string; detail: string } {
  if (problem.startsWith(UNAVAILABLE)) return { headline: 'Capture unavailable', detail: sentence(problem.slice(UNAVAILABLE.length)) };
  return {
    headline: problem.charAt(0).toUpperCase() + problem.slice(1),
    detail: 'Nothing is recorded until this is solved; Hourlark keeps trying.',
  };
}
