import { useEffect, useRef, type FormEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { Button } from './Button';

function useEscape(onEscape: () => void) {
  const latest = useRef(onEscape);
  latest.current = onEscape;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.stopPropagation();
        latest.current();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);
}

function Backdrop({ onClose, children }: { onClose: () => void; children: ReactNode }) {
  return createPortal(
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-scrim p-4"
      onMouseDown={(e) => e.target === e.currentTarget && onClose()}
    >
      {children}
    </div>,
    document.body,
  );
}

export function ConfirmDialog({
  title,
  text,
  confirmLabel,
  tone = 'destructive',
  onConfirm,
  onCancel,
}: {
  title: string;
  text: string;
  confirmLabel: string;
  tone?: 'destructive' | 'default';
  onConfirm: () => void;
  onCancel: () => void;
}) {
  const dialogRef = useRef<HTMLDivElement>(null);
  useEscape(onCancel);
  useEffect(() => dialogRef.current?.focus(), []);
  const destructive = tone === 'destructive';
  return (
    <Backdrop onClose={onCancel}>
      <div
        ref={dialogRef}
        role="alertdialog"
        aria-modal="true"
        aria-label={title}
        tabIndex={-1}
        className="w-[340px] max-w-full rounded-xl border border-line-strong bg-panel p-5 font-sans shadow-2xl outline-none"
      >
        <h2 className="text-base font-semibold text-fg-strong">{title}</h2>
        <p className="mt-2 text-sm text-fg-muted">{text}</p>
        <div className="mt-5 flex justify-end gap-2">
          {/* A destructive question makes the safe answer the prominent one. */}
          <Button variant={destructive ? 'primary' : 'plain'} onClick={onCancel}>
            Cancel
          </Button>
          <Button variant={destructive ? 'plain' : 'primary'} className={destructive ? 'text-danger' : ''} onClick={onConfirm}>
            {confirmLabel}
          </Button>
        </div>
      </div>
    </Backdrop>
  );
}

const WIDTHS = { sm: 440, md: 560, lg: 680 } as const;

export function FormDialog({
  title,
  submitLabel,
  onSubmit,
  onClose,
  canSubmit = true,
  error,
  width = 'md',
  children,
}: {
  title: string;
  submitLabel: string;
  onSubmit: () => void;
  onClose: () => void;
  canSubmit?: boolean;
  error?: string | null;
  width?: keyof typeof WIDTHS;
  children: ReactNode;
}) {
  const formRef = useRef<HTMLFormElement>(null);
  useEscape(onClose);
  useEffect(() => {
    formRef.current?.querySelector<HTMLElement>('input, select, textarea')?.focus();
  }, []);
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (canSubmit) onSubmit();
  };
  return (
    <Backdrop onClose={onClose}>
      <form
        ref={formRef}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        onSubmit={submit}
        className="flex max-h-[calc(100vh-3rem)] max-w-full flex-col rounded-xl border border-line-strong bg-panel font-sans shadow-2xl"
        style={{ width: WIDTHS[width] }}
      >
        <div className="flex items-center border-b border-line px-5 py-3">
          <h2 className="text-base font-semibold text-fg-strong">{title}</h2>
          <Button variant="ghost" size="bare" className="ml-auto" aria-label="Close" onClick={onClose}>
            ✕
          </Button>
        </div>
        <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">{children}</div>
        {error && (
          <div role="alert" className="border-t border-line bg-danger-soft px-5 py-2 text-sm text-danger">
            {error}
          </div>
        )}
        <div className="flex justify-end gap-2 border-t border-line px-5 py-3">
          <Button variant="plain" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" type="submit" disabled={!canSubmit}>
            {submitLabel}
          </Button>
        </div>
      </form>
    </Backdrop>
  );
}
