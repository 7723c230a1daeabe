// The Time Entries screen's headline totals (time, entries, approved share,
// active days) and the apps of its range, and the version its tables reload
// on: both follow the program's events once a burst of them has settled.
import { useEffect, useRef, useState } from 'react';
import { entry_rollup } from '../foundation/commands';
import { useAppEvent } from '../foundation/useAppEvent';
import { dayStarts } from '../shared/dates';
import { useCommand } from '../shared/useCommand';
import { sumRollup, type RollupRow } from './rollup';
import type { EntryQuery } from './route';

/** Program events come in bursts; the totals run once the burst is over. */
export const EVENT_SETTLE_MS = 300;

export interface Totals {
  total: RollupRow | undefined;
  activeDays: number;
  apps: string[];
}

export function useAnalysisTotals(query: EntryQuery) {
  const [version, setVersion] = useState(0);
  const totals = useCommand<Totals>(async () => {
    const whole = [query.startMs, query.endMs];
    const days = dayStarts(new Date(query.startMs), new Date(query.endMs)).map((d) => d.getTime());
    const { app: _app, ...withoutApp } = query;
    const [all, perDay, apps] = await Promise.all([
      entry_rollup(query, whole, 'none'),
      entry_rollup(query, days, 'none'),
      entry_rollup(withoutApp, whole, 'app'),
    ]);
    return {
      total: sumRollup(all),
      activeDays: new Set(perDay.filter((d) => d.ms > 0).map((d) => d.bucket)).size,
      apps: apps
        .filter((a) => a.key !== null)
        .sort((a, b) => b.ms - a.ms)
        .map((a) => a.key as string),
    };
  }, JSON.stringify(query));

  // Reload everything once a burst of program events has settled.
  const settle = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const onChanged = () => {
    clearTimeout(settle.current);
    settle.current = setTimeout(() => {
      void totals.retry();
      setVersion((v) => v + 1);
    }, EVENT_SETTLE_MS);
  };
  useEffect(() => () => clearTimeout(settle.current), []);
  useAppEvent('entries-changed', onChanged);
  useAppEvent('suggestion-ready', onChanged);

  return { totals, version };
}
