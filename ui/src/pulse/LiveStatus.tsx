import { set_capture_enabled } from '../foundation/commands';
import type { ActivityTick } from '../foundation/types';
import { Tooltip } from '../shared/controls/Tooltip';
import { isActive, type Dot, type LiveLine } from './model';
import { Button } from '../shared/controls/Button';

const DOTS: Record<Dot, string> = { ghost: 'bg-fg-ghost', accent: 'bg-accent', soft: 'bg-fg-soft', danger: 'bg-danger' };

/** The capture status with its pause or resume button. */
export function LiveStatus({ line, live }: { line: LiveLine; live: ActivityTick | null }) {
  const toggle = () => {
    if (live) set_capture_enabled(!isActive(live)).catch((e) => console.error('Failed to switch capture', e));
  };
  return (
    <div className="flex items-start gap-2.5">
      <span aria-hidden className={`mt-1.5 size-2 shrink-0 rounded-full ${DOTS[line.dot]} ${line.pulsing ? 'animate-pulse' : ''}`} />
      <div className="min-w-0 flex-1">
        <div className="truncate text-sm font-medium text-fg-strong">{line.text}</div>
        {/* A problem's detail says what to do: shown whole, not cut. */}
        {line.detail && <div className={`text-xs text-fg-soft ${line.dot === 'danger' ? '' : 'truncate'}`}>{line.detail}</div>}
      </div>
      {line.button && (
        <Tooltip text={line.button === 'pause' ? 'Pause tracking' : 'Resume tracking'}>
          <Button
            variant="plain"
            size="bare"
            className="flex size-7 shrink-0 items-center justify-center text-xs"
            aria-label={line.button === 'pause' ? 'Pause tracking' : 'Resume tracking'}
            onClick={toggle}
          >
            {line.button === 'pause' ? '❚❚' : '▶'}
          </Button>
        </Tooltip>
      )}
    </div>
  );
}
