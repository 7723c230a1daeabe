import { useEffect, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { undo } from '../foundation/commands';
import { isPrimaryShortcut, isTextInput } from '../foundation/platform';

export function undoToastText(redo: boolean, label: string | null): string {
  if (label) return `${redo ? 'Redid' : 'Undid'} ${label.toLowerCase()}`;
  return redo ? 'Nothing to redo' : 'Nothing to undo';
}

/**
 * Ctrl+Z undoes and Ctrl+Shift+Z redoes (Command on macOS), outside text
 * fields; Ctrl+comma opens the settings. One undo request runs at a time.
 */
export function useWindowKeys(showToast: (text: string) => void, openSettings: () => void) {
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);
  const latest = useRef({ showToast, openSettings });
  latest.current = { showToast, openSettings };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!isPrimaryShortcut(e) || e.altKey) return;
      if (e.key === ',') {
        e.preventDefault();
        latest.current.openSettings();
        return;
      }
      if (e.key.toLowerCase() !== 'z' || isTextInput(e.target)) return;
      e.preventDefault();
      if (running.current) return;
      running.current = true;
      const redo = e.shiftKey;
      undo(redo)
        .then(
          (label) => {
            setError(null);
            latest.current.showToast(undoToastText(redo, label));
          },
          (err) => setError(errorText(err)),
        )
        .finally(() => {
          running.current = false;
        });
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
  return error;
}
