import { useState, type ReactNode } from 'react';

/** A titled panel of the editor's form that folds to a one-line summary. */
export function Section({
  title,
  summary,
  initiallyOpen,
  children,
}: {
  title: string;
  summary: string;
  initiallyOpen: boolean;
  children: ReactNode;
}) {
  const [open, setOpen] = useState(initiallyOpen);
  return (
    <section className="rounded-lg border border-line bg-surface">
      <button
        type="button"
        aria-expanded={open}
        className="flex w-full items-center gap-3 px-3 py-2.5 text-left"
        onClick={() => setOpen(!open)}
      >
        <span className="text-sm font-medium text-fg-strong">{title}</span>
        {!open && <span className="min-w-0 flex-1 truncate text-xs text-fg-soft">{summary}</span>}
        <span aria-hidden className={`ml-auto text-fg-faint transition-transform ${open ? 'rotate-90' : ''}`}>
          ›
        </span>
      </button>
      {open && <div className="flex flex-col gap-3 border-t border-line px-3 py-3">{children}</div>}
    </section>
  );
}
