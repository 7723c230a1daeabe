import { useState } from 'react';
import type { Timer } from '../foundation/types';
import { ConfirmDialog } from '../shared/controls/dialogs';
import { Tooltip } from '../shared/controls/Tooltip';
import { elapsedMs, stopwatchClock } from './clock';
import { StopwatchRing } from './StopwatchRing';
import type { StopwatchActions } from './useStopwatches';
import { Button } from '../shared/controls/Button';
import { TextInput } from '../shared/controls/inputs';

type Confirm = 'reset' | 'delete' | null;

function LabelEditor({ label, onDone }: { label: string; onDone: (text: string | null) => void }) {
  const [text, setText] = useState(label);
  let finished = false;
  const finish = (value: string | null) => {
    if (finished) return;
    finished = true;
    onDone(value);
  };
  return (
    <TextInput
      variant="compact"
      autoFocus
      aria-label="Tracker name"
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => finish(text)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') finish(text);
        if (e.key === 'Escape') finish(null);
      }}
      className="min-w-0 flex-1"
    />
  );
}

/** One stopwatch: its name, ring, time and the reset and delete buttons. */
export function StopwatchCard({ timer, now, actions }: { timer: Timer; now: number; actions: StopwatchActions }) {
  const [editing, setEditing] = useState(false);
  const [confirm, setConfirm] = useState<Confirm>(null);
  const running = timer.startedAt !== null;
  const elapsed = elapsedMs(timer, now);

  const endEdit = (text: string | null) => {
    setEditing(false);
    const trimmed = text?.trim() ?? '';
    if (trimmed && trimmed !== timer.label) actions.rename(timer.id, trimmed);
  };

  return (
    <section
      id={`timer-${timer.id}`}
      tabIndex={-1}
      aria-label={`Stopwatch ${timer.label}`}
      className="group relative flex flex-col gap-3 overflow-hidden rounded-lg border border-line bg-panel p-4 focus:outline-2 focus:outline-accent-text"
    >
      {running && <span aria-hidden className="absolute inset-y-0 left-0 w-1 bg-accent" />}
      <div className="flex min-w-0 items-center gap-1">
        {editing ? (
          <LabelEditor label={timer.label} onDone={endEdit} />
        ) : (
          <>
            <Tooltip text="Double-click to rename">
              <button
                type="button"
                onDoubleClick={() => setEditing(true)}
                className="min-w-0 truncate text-left text-sm font-medium text-fg-strong"
              >
                {timer.label}
              </button>
            </Tooltip>
            <Tooltip text="Rename">
              <Button
                variant="ghost"
                size="bare"
                className="px-1 opacity-0 group-hover:opacity-100 focus:opacity-100"
                aria-label="Rename tracker"
                onClick={() => setEditing(true)}
              >
                ✎
              </Button>
            </Tooltip>
          </>
        )}
      </div>
      <div className="flex items-center gap-4">
        <StopwatchRing elapsed={elapsed} running={running} toggle={() => (running ? actions.pause(timer.id) : actions.start(timer.id))} />
        <span
          data-testid="stopwatch-time"
          className={`font-mono text-[26px] tabular-nums ${running ? 'text-accent-text' : 'text-fg-strong'}`}
        >
          {stopwatchClock(elapsed)}
        </span>
      </div>
      <div className="flex justify-end gap-2">
        <Tooltip text="Reset to zero and stop">
          <Button variant="plain" size="tiny" aria-label="Reset to zero and stop" onClick={() => setConfirm('reset')}>
            ↺
          </Button>
        </Tooltip>
        <Tooltip text="Delete">
          <Button variant="plain" size="tiny" aria-label="Delete" onClick={() => setConfirm('delete')}>
            ×
          </Button>
        </Tooltip>
      </div>
      {confirm === 'reset' && (
        <ConfirmDialog
          title={`Reset "${timer.label}"?`}
          text="Set its time back to 0:00 and stop it."
          confirmLabel="Reset"
          onConfirm={() => {
            setConfirm(null);
            actions.reset(timer.id);
          }}
          onCancel={() => setConfirm(null)}
        />
      )}
      {confirm === 'delete' && (
        <ConfirmDialog
          title={`Delete "${timer.label}"?`}
          text={`This tracker and its ${stopwatchClock(elapsed)} will be gone.`}
          confirmLabel="Delete"
          onConfirm={() => {
            setConfirm(null);
            actions.remove(timer.id);
          }}
          onCancel={() => setConfirm(null)}
        />
      )}
    </section>
  );
}
