// The entry's description: a click or E opens a growing text area; Enter
// saves, Shift+Enter breaks the line, Escape cancels, leaving the field saves.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Button } from '../shared/controls/Button';

export function DescriptionField({
  text,
  aiWritten,
  editing,
  locked,
  lockedText,
  onEdit,
  onDone,
}: {
  text: string;
  aiWritten: boolean;
  editing: boolean;
  locked: boolean;
  lockedText: string;
  onEdit: () => void;
  onDone: (text: string | null) => void;
}) {
  const [draft, setDraft] = useState(text);
  const area = useRef<HTMLTextAreaElement>(null);
  const settled = useRef(false);
  useEffect(() => {
    if (!editing) return;
    settled.current = false;
    setDraft(text);
    area.current?.focus();
    area.current?.select();
  }, [editing, text]);
  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = 'auto';
    el.style.height = `${el.scrollHeight}px`;
  }, [draft, editing]);

  const finish = (save: boolean) => {
    if (settled.current) return;
    settled.current = true;
    const trimmed = draft.trim();
    onDone(save && trimmed !== text.trim() && trimmed ? trimmed : null);
  };
  const onKey = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === 'Enter' && !e.shiftKey) {
      e.preventDefault();
      finish(true);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      finish(false);
    }
  };

  if (editing) {
    return (
      <div className="flex flex-col gap-2">
        <textarea
          ref={area}
          aria-label="Description"
          rows={2}
          value={draft}
          onChange={(e) => setDraft(e.target.value)}
          onKeyDown={onKey}
          onBlur={() => finish(true)}
          className="w-full resize-none rounded-md border border-line-strong bg-inset-soft px-2 py-1.5 text-sm text-fg-strong outline-none focus:border-accent-text"
        />
        <div className="flex justify-end gap-2 text-xs">
          <Button variant="plain" size="tiny" onMouseDown={(e) => e.preventDefault()} onClick={() => finish(false)}>
            Cancel
          </Button>
          <Button variant="primary" size="tiny" onMouseDown={(e) => e.preventDefault()} onClick={() => finish(true)}>
            Save
          </Button>
        </div>
      </div>
    );
  }
  return (
    <button
      type="button"
      aria-label="Edit description"
      title={locked ? lockedText : 'Edit description (E)'}
      disabled={locked}
      onClick={onEdit}
      className="flex w-full items-start gap-2 rounded-md px-1 py-0.5 text-left hover:bg-surface disabled:hover:bg-transparent"
    >
      <span className={`min-w-0 flex-1 text-sm break-words ${text ? 'text-fg-strong' : 'text-fg-faint'}`}>
        {text || 'Untitled session'}
      </span>
      {aiWritten && <span className="rounded border border-line px-1 text-[0.625rem] text-fg-soft">AI</span>}
    </button>
  );
}
