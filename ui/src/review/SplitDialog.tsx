// Splitting an entry in two at a chosen time: each part must last a minute.
import { useState } from 'react';
import { FormDialog } from '../shared/controls/dialogs';
import { FormField } from '../shared/controls/basic';
import { clockSpanText, clockText, durationText, hhmmText } from '../shared/format';
import { splitAllowed, splitHint, splitTime } from './model';
import { TextInput } from '../shared/controls/inputs';

export function SplitDialog({
  start,
  end,
  building,
  proposed,
  error,
  onSplit,
  onClose,
}: {
  start: number;
  end: number;
  building: boolean;
  proposed: number;
  error: string | null;
  onSplit: (at: number) => void;
  onClose: () => void;
}) {
  const [text, setText] = useState(hhmmText(proposed));
  const at = splitTime(text, start);
  const valid = at !== null && splitAllowed(start, end, at);
  const part = (label: string, from: number, to: number, recording: boolean) => (
    <div className="flex-1 rounded-md border border-line bg-surface p-2 text-xs">
      <div className="text-fg-soft">{label}</div>
      <div className="mt-0.5 flex items-center gap-1.5 text-fg-strong">
        {recording ? `${clockText(from)}–now` : clockSpanText(from, to)}
        {recording && <span aria-hidden className="size-1.5 animate-recording rounded-full bg-danger" />}
      </div>
      <div className="text-fg-soft">{recording ? 'Recording' : durationText(to - from)}</div>
    </div>
  );
  return (
    <FormDialog
      title="Split entry"
      submitLabel="Split"
      width="sm"
      canSubmit={valid}
      error={error}
      onSubmit={() => at !== null && onSplit(at)}
      onClose={onClose}
    >
      <div className="flex flex-col gap-3">
        <FormField label="Split at" controlId="split-at" hint={valid ? undefined : splitHint(start, end)}>
          <TextInput id="split-at" value={text} onChange={(e) => setText(e.target.value)} variant="compact" className="w-24 tabular-nums" />
        </FormField>
        {valid && at !== null && (
          <div className="flex gap-2">
            {part('First', start, at, false)}
            {part('Second', at, end, building)}
          </div>
        )}
      </div>
    </FormDialog>
  );
}
