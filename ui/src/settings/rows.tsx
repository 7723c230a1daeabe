// Building blocks of the settings page: sections, titled groups, rows and
// text fields that keep their own draft while focused.
import { useEffect, useState, type ReactNode } from 'react';
import { inputClass } from '../shared/controls/inputs';

export function Section({ id, title, description, children }: { id: string; title: string; description: string; children: ReactNode }) {
  return (
    <section id={`settings-${id}`} data-section={id} aria-labelledby={`settings-${id}-title`} className="scroll-mt-4 space-y-4 pb-10">
      <div>
        <h2 id={`settings-${id}-title`} className="text-lg font-semibold text-fg-strong">
          {title}
        </h2>
        <p className="mt-0.5 text-sm text-fg-soft">{description}</p>
      </div>
      {children}
    </section>
  );
}

export function Group({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="shape-cell rounded-xl border border-settings-card-border bg-settings-card" role="group" aria-label={title}>
      <div className="border-b border-line px-4 py-2.5 text-xs font-semibold tracking-wide text-fg-muted uppercase">{title}</div>
      <div className="divide-y divide-line">{children}</div>
    </div>
  );
}

export function Row({
  title,
  description,
  children,
  block,
  dim,
  aside,
}: {
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  block?: boolean;
  dim?: boolean;
  /** In a block row, a control at the right of the title, above the content. */
  aside?: ReactNode;
}) {
  const heading = (
    <div className="min-w-0 flex-1">
      <div className="text-sm text-fg-strong">{title}</div>
      {description && <div className="mt-0.5 text-xs text-fg-soft">{description}</div>}
    </div>
  );
  return (
    <div className={`px-4 py-3 ${block ? 'space-y-3' : 'flex items-center gap-4'} ${dim ? 'opacity-60' : ''}`}>
      {aside ? (
        <div className="flex items-center gap-4">
          {heading}
          <div className="shrink-0">{aside}</div>
        </div>
      ) : (
        heading
      )}
      {children !== undefined && <div className={block ? '' : 'flex shrink-0 items-center gap-2'}>{children}</div>}
    </div>
  );
}

export function Badge({ children, tone = 'muted' }: { children: ReactNode; tone?: 'muted' | 'accent' | 'danger' | 'review' }) {
  const tones = {
    muted: 'border-line-strong text-fg-soft',
    accent: 'border-accent/40 text-accent-text',
    danger: 'border-danger/40 text-danger',
    review: 'border-review/40 text-review',
  };
  return <span className={`rounded-full border px-2 py-0.5 text-[0.6875rem] ${tones[tone]}`}>{children}</span>;
}

/**
 * A text field that keeps its own draft while focused and saves when it loses
 * the focus (or on Enter, when asked), only when the text changed.
 */
export function DraftText({
  value,
  onSave,
  maxLength,
  placeholder,
  label,
  multiline,
  saveOnEnter,
  className = '',
  type = 'text',
}: {
  value: string;
  onSave: (text: string) => void;
  maxLength?: number;
  placeholder?: string;
  label: string;
  multiline?: boolean;
  saveOnEnter?: boolean;
  className?: string;
  type?: 'text' | 'time';
}) {
  const [draft, setDraft] = useState(value);
  const [focused, setFocused] = useState(false);
  useEffect(() => {
    if (!focused) setDraft(value);
  }, [value, focused]);
  const commit = () => {
    setFocused(false);
    if (draft !== value) onSave(draft);
  };
  const common = {
    'aria-label': label,
    value: draft,
    maxLength,
    placeholder,
    onFocus: () => setFocused(true),
    onBlur: commit,
    className: inputClass('field', false, className),
  };
  if (multiline)
    return <textarea rows={3} {...common} onChange={(e) => setDraft(e.target.value)} className={`${common.className} w-full resize-y`} />;
  return (
    <input
      type={type}
      {...common}
      onChange={(e) => {
        setDraft(e.target.value);
        // A time picker has no typing phase: take the value as it is chosen.
        if (type === 'time' && !focused && e.target.value !== value) onSave(e.target.value);
      }}
      onKeyDown={(e) => {
        if (saveOnEnter && e.key === 'Enter') (e.target as HTMLInputElement).blur();
      }}
    />
  );
}
