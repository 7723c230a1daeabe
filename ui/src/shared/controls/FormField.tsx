import { useId, type ReactNode } from 'react';

/** A label above a control and an optional hint below it. */
export function FormField({ label, controlId, hint, children }: { label: string; controlId?: string; hint?: string; children: ReactNode }) {
  const fallback = useId();
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={controlId ?? fallback} className="text-xs text-fg-muted">
        {label}
      </label>
      {children}
      {hint && <div className="text-xs text-fg-faint">{hint}</div>}
    </div>
  );
}
