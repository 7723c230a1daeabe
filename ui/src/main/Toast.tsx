import { createContext, useCallback, useContext, useEffect, useRef, useState } from 'react';
import { shortcutLabel } from '../foundation/platform';

const TOAST_MS = 1800;

/** A pill at the bottom of the window; a new toast replaces the shown one. */
export function useToast() {
  const [toast, setToast] = useState<{ text: string; id: number } | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const show = useCallback((text: string) => {
    clearTimeout(timer.current);
    setToast((t) => ({ text, id: (t?.id ?? 0) + 1 }));
    timer.current = setTimeout(() => setToast(null), TOAST_MS);
  }, []);
  useEffect(() => () => clearTimeout(timer.current), []);
  return { toast, show };
}

export function Toast({ text }: { text: string }) {
  return (
    <div
      role="status"
      data-testid="toast"
      className="pointer-events-none fixed bottom-5 left-1/2 z-50 -translate-x-1/2 rounded-full border border-line-strong bg-panel px-4 py-1.5 text-sm text-fg-strong shadow-lg"
    >
      {text}
    </div>
  );
}

/** The main window's toast, for screens that confirm an action without a dialog. */
export const ToastContext = createContext<(text: string) => void>(() => undefined);

export function useShowToast(): (text: string) => void {
  return useContext(ToastContext);
}

/** What an undoable action says when it is done: its past tense and the key that undoes it. */
export function undoableToastText(done: string): string {
  return `${done} · Undo (${shortcutLabel('Z')})`;
}
