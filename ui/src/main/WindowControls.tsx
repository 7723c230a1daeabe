import { useEffect, useState } from 'react';
import { close_window, minimize_window, start_window_drag, toggle_maximize, window_frame } from '../foundation/commands';
import type { WindowFrame } from '../foundation/types';
import { Icon } from './Icon';
import type { WindowButton } from './windowFrame';

const logged = (p: Promise<unknown>) => void p.catch((e) => console.error('window action failed', e));

/** The frame the shell reports, refreshed when the window changes size (maximized or not); null where the program draws its own bar or none answers. */
export function useWindowFrame(): WindowFrame | null {
  const [frame, setFrame] = useState<WindowFrame | null>(null);
  useEffect(() => {
    let live = true;
    const load = () =>
      window_frame().then(
        (f) => live && setFrame(f),
        () => live && setFrame(null),
      );
    load();
    window.addEventListener('resize', load);
    return () => {
      live = false;
      window.removeEventListener('resize', load);
    };
  }, []);
  return frame;
}

/** A press on the bar itself (not on one of its buttons) moves the window; a double press maximizes or restores it. */
export function pressTitleBar(e: React.MouseEvent) {
  if (e.button !== 0 || (e.target as HTMLElement).closest('button')) return;
  e.preventDefault();
  logged(e.detail === 2 ? toggle_maximize() : start_window_drag());
}

const LABELS: Record<WindowButton, string> = { minimize: 'Minimize', maximize: 'Maximize', close: 'Close' };
const ACTIONS: Record<WindowButton, () => Promise<null>> = {
  minimize: minimize_window,
  maximize: toggle_maximize,
  close: close_window,
};

export function WindowButtons({ buttons, maximized }: { buttons: WindowButton[]; maximized: boolean }) {
  if (buttons.length === 0) return null;
  return (
    <div className="flex items-center gap-1">
      {buttons.map((b) => {
        const label = b === 'maximize' && maximized ? 'Restore' : LABELS[b];
        return (
          <button
            key={b}
            type="button"
            aria-label={label}
            title={label}
            className="rounded-full p-1 text-fg-soft hover:bg-surface hover:text-fg-strong"
            onClick={() => logged(ACTIONS[b]())}
          >
            <Icon name={b === 'maximize' && maximized ? 'restore' : b} size={14} />
          </button>
        );
      })}
    </div>
  );
}
