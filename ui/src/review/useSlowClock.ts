import { useEffect, useState } from 'react';

const SLOW_TICK_MS = 15_000;

/** A clock refreshed every 15 s while the page is visible, and at once when it becomes visible. */
export function useSlowClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    let timer: ReturnType<typeof setInterval> | undefined;
    const start = () => {
      clearInterval(timer);
      if (document.visibilityState === 'hidden') return;
      setNow(Date.now());
      timer = setInterval(() => setNow(Date.now()), SLOW_TICK_MS);
    };
    start();
    document.addEventListener('visibilitychange', start);
    return () => {
      clearInterval(timer);
      document.removeEventListener('visibilitychange', start);
    };
  }, []);
  return now;
}
