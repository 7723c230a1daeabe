// Start and end as HH:MM fields: each commits on blur or Enter, Escape or a
// text that is not a time restores it, and an end before the start is refused.
import { useEffect, useState, type KeyboardEvent } from 'react';
import { durationText, hhmmText } from '../shared/format';
import { timeOnDate } from './model';
import { TextInput } from '../shared/controls/inputs';

function TimeField({
  label,
  value,
  disabled,
  lockedText,
  onCommit,
}: {
  label: string;
  value: number;
  disabled: boolean;
  lockedText?: string;
  onCommit: (next: number) => boolean;
}) {
  const shown = hhmmText(value);
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);
  const commit = () => {
    if (text === shown) return;
    const next = timeOnDate(text, value);
    if (next === null || !onCommit(next)) setText(shown);
  };
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      commit();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      setText(shown);
    }
  };
  return (
    <TextInput
      variant="compact"
      aria-label={label}
      title={disabled ? lockedText : label}
      value={text}
      disabled={disabled}
      inputMode="numeric"
      onChange={(e) => setText(e.target.value)}
      onBlur={commit}
      onKeyDown={onKey}
      className="w-[4.5rem] text-center tabular-nums"
    />
  );
}

export function TimesRow({
  start,
  end,
  locked,
  lockedText,
  onChange,
}: {
  start: number;
  end: number;
  locked: boolean;
  lockedText: string;
  onChange: (start: number, end: number) => void;
}) {
  const send = (s: number, e: number) => {
    if (e <= s) return false;
    onChange(s, e);
    return true;
  };
  return (
    <div className="flex items-center gap-2 text-sm">
      <TimeField label="Start time" value={start} disabled={locked} lockedText={lockedText} onCommit={(s) => send(s, end)} />
      <span className="text-fg-faint">–</span>
      <TimeField label="End time" value={end} disabled={locked} lockedText={lockedText} onCommit={(e) => send(start, e)} />
      <span className="text-fg-soft">· {durationText(end - start)}</span>
    </div>
  );
}
