import { useEffect, useRef } from 'react';

/** Calls back whenever the window gains the focus. */
export function useWindowFocus(onFocus: () => void) {
  const latest = useRef(onFocus);
  latest.current = onFocus;
  useEffect(() => {
    const focused = () => latest.current();
    window.addEventListener('focus', focused);
    return () => window.removeEventListener('focus', focused);
  }, []);
}
