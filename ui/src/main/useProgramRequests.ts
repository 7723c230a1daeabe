// Where the program asks the main window to go: the review (a fresh calendar
// each time), a stopwatch to reveal, the break settings, the updates section.
import { useState } from 'react';
import { useAppEvent } from '../foundation/useAppEvent';
import { bucketOf, dayKey } from '../shared/dates';
import type { Route } from './routes';

export function useProgramRequests(navigate: (r: Route) => void) {
  const [calendarMount, setCalendarMount] = useState(0);
  const [revealTimerId, setRevealTimerId] = useState<string | null>(null);
  const [settingsReveal, setSettingsReveal] = useState(0);

  useAppEvent('open-review', () => {
    navigate({ name: 'calendar', scale: 'day', date: dayKey(bucketOf(Date.now())), review: true });
    setCalendarMount((n) => n + 1);
  });
  useAppEvent('open-timer', (id) => {
    setRevealTimerId(id);
    navigate({ name: 'timers' });
  });
  useAppEvent('open-break-settings', () => navigate({ name: 'settings', section: 'notifications' }));

  const openUpdates = () => {
    const reveal = settingsReveal + 1;
    setSettingsReveal(reveal);
    navigate({ name: 'settings', section: 'updates', reveal });
  };
  return { calendarMount, revealTimerId, openUpdates };
}
