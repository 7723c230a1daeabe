import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Button, type ButtonSize, type ButtonVariant } from './Button';

/**
 * A button that opens a small panel under it (menus such as "Columns ▾" or
 * "⋯"). A press outside or Escape closes it; the content gets `close`.
 */
export function Menu({
  label,
  ariaLabel,
  title,
  align = 'right',
  variant = 'plain',
  size = 'sm',
  className,
  children,
}: {
  label: ReactNode;
  ariaLabel?: string;
  title?: string;
  align?: 'left' | 'right';
  /** The look of the opening button. */
  variant?: ButtonVariant;
  size?: ButtonSize;
  className?: string;
  children: (close: () => void) => ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const outside = (e: PointerEvent) => {
      if (!rootRef.current?.contains(e.target as Node)) setOpen(false);
    };
    const escape = (e: KeyboardEvent) => e.key === 'Escape' && setOpen(false);
    document.addEventListener('pointerdown', outside);
    document.addEventListener('keydown', escape);
    return () => {
      document.removeEventListener('pointerdown', outside);
      document.removeEventListener('keydown', escape);
    };
  }, [open]);
  return (
    <div ref={rootRef} className="relative inline-block">
      <Button
        variant={variant}
        size={size}
        className={className}
        aria-label={ariaLabel}
        title={title}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        {label}
      </Button>
      {open && (
        <div
          role="menu"
          className={`absolute top-full z-40 mt-1 min-w-44 rounded-md border border-line-strong bg-panel p-1 text-sm shadow-xl ${
            align === 'right' ? 'right-0' : 'left-0'
          }`}
        >
          {children(() => setOpen(false))}
        </div>
      )}
    </div>
  );
}

export const menuItemClass =
  'flex w-full items-center gap-2 rounded px-2 py-1 text-left text-fg hover:bg-surface-strong disabled:opacity-40 disabled:hover:bg-transparent';
