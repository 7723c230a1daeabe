// The timesheet grid's shared layout: its column template and the tint of a
// day's column (today highlighted, weekends hatched).
import type { CSSProperties } from 'react';
import { sameDay } from '../shared/dates';

export const isWeekend = (d: Date) => d.getDay() === 0 || d.getDay() === 6;

export function gridStyle(dayCount: number, week: boolean): CSSProperties {
  return { display: 'grid', gridTemplateColumns: `17rem repeat(${dayCount}, minmax(3.5rem, 1fr)) ${week ? '13rem' : '16rem'}` };
}

export function dayTint(d: Date, today: Date): CSSProperties | undefined {
  if (sameDay(d, today)) return { background: 'color-mix(in srgb, var(--accent) 7%, transparent)' };
  if (isWeekend(d)) return { backgroundImage: 'repeating-linear-gradient(135deg, var(--line) 0 1px, transparent 1px 6px)' };
  return undefined;
}
