// One day's captured activity for the apps timeline: the day's segments,
// reloaded on every activity change, and the clock that open segments run to.
// A reply for a day that is no longer shown is dropped.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { activity_snapshot } from '../foundation/commands';
import type { Segment } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';

export function useDayActivity(dayStart: number, dayEnd: number) {
  const [segments, setSegments] = useState<Segment[]>([]);
  const [now, setNow] = useState(() => Date.now());
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);

  const load = useCallback(() => {
    const mine = ++latest.current;
    activity_snapshot(dayStart, dayEnd).then(
      (snap) => {
        if (mine !== latest.current) return;
        setSegments((snap.segments ?? []).filter((s) => s.startedAt < dayEnd && (s.endedAt ?? Date.now()) > dayStart));
        setNow(Date.now());
        setError(null);
        setLoading(false);
      },
      (e) => {
        if (mine !== latest.current) return;
        setError(errorText(e));
        setLoading(false);
      },
    );
  }, [dayStart, dayEnd]);

  useEffect(() => {
    setSegments([]);
    setLoading(true);
    load();
  }, [load]);
  useAppEvent('activity-changed', load);
  useAppEvent('activity-tick', () => setNow(Date.now()));

  return { segments, now, loading, error, load };
}
