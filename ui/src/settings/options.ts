// Option lists of the settings screen.
import { ACCENT_PALETTE } from '../foundation/appearance';
import { platform } from '../foundation/platform';
import type { AccentKey, BreakSchedule, Settings } from '../foundation/types';
import type { PickerOption } from '../shared/controls/Picker';

export const MAX_SCHEDULES = 12;
export const MAX_MESSAGE = 120;
export const MAX_PROMPT = 1000;
export const MAX_SCHEDULE_LABEL = 40;

/** "{n} min" below an hour, else "{h}h" and " {m}m" unless 0. */
export function minuteLabel(minutes: number): string {
  if (minutes < 60) return `${minutes} min`;
  const rest = minutes % 60;
  return `${Math.floor(minutes / 60)}h${rest ? ` ${rest}m` : ''}`;
}

/** The choices plus the current value when it is not among them, sorted. */
export function withCurrent(values: readonly number[], current: number): number[] {
  const all = values.includes(current) ? [...values] : [...values, current];
  return all.sort((a, b) => a - b);
}

const opts = <V extends string | number>(pairs: [V, string][]): PickerOption<V>[] => pairs.map(([value, label]) => ({ value, label }));

export const THEME_OPTIONS = opts<Settings['theme']>([
  ['system', 'System'],
  ['light', 'Light'],
  ['dark', 'Dark'],
]);
export const SHAPE_OPTIONS = opts<Settings['shape']>([
  ['rounded', 'Rounded'],
  ['sharper', 'Sharper'],
]);
export const SIZE_OPTIONS = opts<Settings['sizeMode']>([
  ['compact', 'Compact'],
  ['normal', 'Normal'],
  ['relaxed', 'Relaxed'],
  ['veryRelaxed', 'Very Relaxed'],
]);
export const ACCENT_OPTIONS: PickerOption<AccentKey>[] = (Object.keys(ACCENT_PALETTE) as AccentKey[]).map((k) => ({
  value: k,
  label: ACCENT_PALETTE[k].label,
  colour: ACCENT_PALETTE[k].base,
}));
export const CLOSE_OPTIONS = opts<Settings['closeBehavior']>([
  ['hide', `Hide to ${platform.statusPlace}`],
  ['quit', 'Quit'],
]);
export const SUGGEST_OPTIONS = opts<Settings['aiSuggest']>([
  ['category', 'Category'],
  ['categoryProject', 'Category + Project'],
]);
export const METRICS_RANGES = [
  { value: 7, label: '7d' },
  { value: 30, label: '30d' },
  { value: 90, label: '90d' },
];
export const RETENTION_OPTIONS = opts<number>([
  [0, 'Forever'],
  [7, '7 days'],
  [30, '30 days'],
]);
export const PLACEMENT_OPTIONS = opts<Settings['notificationPlacement']>([
  ['topLeft', 'Top left'],
  ['topRight', 'Top right'],
  ['topCenter', 'Top center'],
  ['bottomLeft', 'Bottom left'],
  ['bottomRight', 'Bottom right'],
]);

const range = (from: number, to: number, step: number) =>
  Array.from({ length: Math.floor((to - from) / step) + 1 }, (_, i) => from + i * step);

export const weeklyTargetOptions = (current: number) =>
  withCurrent(range(10, 60, 5), current).map((n) => ({ value: n, label: `${n}h a week` }));
const minuteOptions = (values: number[], current: number) => withCurrent(values, current).map((n) => ({ value: n, label: minuteLabel(n) }));
export const workMinuteOptions = (current: number) => minuteOptions(range(15, 180, 5), current);
export const breakLengthOptions = (current: number) => minuteOptions([1, 2, 3, 5, 10, 15, 20, 30, 45, 60], current);
export const SNOOZE_OPTIONS = [5, 10, 15].map((n) => ({ value: n, label: `${n} min` }));
export const scheduleLengthOptions = (current: number) => minuteOptions([5, 10, 15, 20, 30, 45, 60, 90, 120], current);
export const stopwatchReminderOptions = (current: number) =>
  withCurrent([60, 120, 180, 240, 360, 480], current).map((n) => ({ value: n, label: `${n / 60}h` }));

/** A new scheduled break as "Add scheduled break" makes it: lunch at 12:30 on weekdays. */
export function newSchedule(): BreakSchedule {
  return {
    id: '',
    label: 'Lunch',
    at: '12:30',
    minutes: 45,
    days: { mon: true, tue: true, wed: true, thu: true, fri: true, sat: false, sun: false },
    enabled: true,
  };
}
