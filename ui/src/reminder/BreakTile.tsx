import { end_break, extend_break } from '../foundation/commands';
import type { BreakInfo } from '../foundation/types';
import { countdownText } from '../shared/breakText';
import { act } from './act';
import { tileProgress } from './model';
import { Button } from '../shared/controls/Button';

/** The running break: its time counting up, and when expanded its progress, paused stopwatches and buttons. */
export function BreakTile({
  current,
  now,
  collapsed,
  onToggle,
}: {
  current: BreakInfo;
  now: number;
  collapsed: boolean;
  onToggle: () => void;
}) {
  const { over, progress } = tileProgress(current, now);
  const paused = current.pausedTimers ?? [];
  return (
    <>
      <button
        type="button"
        aria-label={collapsed ? 'Expand break tile' : 'Collapse break tile'}
        onClick={onToggle}
        className="flex w-full items-center gap-2 text-left text-sm"
      >
        <span aria-hidden className={`size-2 shrink-0 rounded-full bg-break ${over ? '' : 'animate-pulse'}`} />
        <span className="min-w-0 flex-1 truncate font-medium text-fg-strong">{over ? `${current.label} over` : current.label}</span>
        <span className="text-fg-muted tabular-nums">{countdownText(now - current.startedAt)}</span>
      </button>
      {!collapsed && (
        <>
          <div className="mt-2 h-0.5 w-full overflow-hidden rounded-full bg-surface-strong">
            <div className="h-full bg-break transition-[width] duration-1000 ease-linear" style={{ width: `${progress * 100}%` }} />
          </div>
          {over && <div className="mt-2 text-xs text-fg">Welcome back when you're ready.</div>}
          {paused.length > 0 && <div className="mt-1 text-xs text-fg-soft">Paused: {paused.join(', ')}</div>}
          <div className="mt-3 flex gap-1.5">
            <Button variant="plain" size="xs" onClick={() => act(end_break)}>
              End break
            </Button>
            <Button variant="plain" size="xs" onClick={() => act(extend_break)}>
              +5 min
            </Button>
          </div>
        </>
      )}
    </>
  );
}
