import { useEffect, useRef, useState } from 'react';
import { preview_project_hints } from '../foundation/commands';
import type { HintPreview } from '../foundation/types';
import { daysBefore, PREVIEW_DAYS, PREVIEW_DELAY_MS } from './model';

/**
 * What the hint text would have matched lately: asked once the typing has
 * paused, gone at once for a blank text or a failed answer. Only the answer
 * to the latest text is shown.
 */
export function useHintPreview(hints: string): HintPreview | null {
  const [preview, setPreview] = useState<HintPreview | null>(null);
  const latest = useRef(0);

  useEffect(() => {
    const mine = ++latest.current;
    if (!hints.trim()) {
      setPreview(null);
      return;
    }
    const timer = setTimeout(() => {
      preview_project_hints(hints, daysBefore(Date.now(), PREVIEW_DAYS)).then(
        (answer) => mine === latest.current && setPreview(answer),
        () => mine === latest.current && setPreview(null),
      );
    }, PREVIEW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [hints]);

  return preview;
}
