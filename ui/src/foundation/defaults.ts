import type { DayHours, Settings } from './types';

const day = (): DayHours => ({ enabled: true, start: '07:00', end: '19:00' });

/** The program's defaults, used until the real settings arrive. */
export const DEFAULT_SETTINGS: Settings = {
  theme: 'dark',
  accent: 'green',
  shape: 'rounded',
  sizeMode: 'normal',
  closeBehavior: 'hide',
  trayEnabled: true,
  retentionDays: 0,
  aiSuggest: 'categoryProject',
  autoAccept: true,
  autoAcceptPercent: 95,
  aiCustomPrompt: '',
  weeklyTargetHours: 40,
  trackingHours: {
    enabled: true,
    perDay: false,
    defaultStart: '07:00',
    defaultEnd: '19:00',
    monday: day(),
    tuesday: day(),
    wednesday: day(),
    thursday: day(),
    friday: day(),
    saturday: day(),
    sunday: day(),
  },
  breaks: {
    enabled: true,
    workMinutes: 50,
    breakMinutes: 5,
    snoozeMinutes: 5,
    message: '',
    pauseStopwatches: false,
    chime: false,
    schedules: [],
  },
  stopwatchReminder: { enabled: true, afterMinutes: 180 },
  notificationPlacement: 'bottomRight',
};
