import type { CSSProperties, ReactNode } from 'react';

export type Menu = 'snooze' | 'more' | null;

/** A menu of the reminder card: above the card for bottom placements, below it otherwise. */
export function CardMenu({
  label,
  upward,
  align,
  children,
  menuRef,
}: {
  label: string;
  upward: boolean;
  align: { left: number } | 'right';
  children: ReactNode;
  menuRef: React.Ref<HTMLDivElement>;
}) {
  const style: CSSProperties = {
    ...(upward ? { bottom: 'calc(100% + 4px)' } : { top: 'calc(100% + 4px)' }),
    ...(align === 'right' ? { right: 0 } : { left: align.left }),
  };
  return (
    <div
      ref={menuRef}
      role="menu"
      aria-label={label}
      style={style}
      className="absolute z-10 flex min-w-[150px] flex-col rounded-lg border border-line-strong bg-panel py-1 shadow-lg"
    >
      {children}
    </div>
  );
}

export function MenuItem({ onSelect, children }: { onSelect: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      role="menuitem"
      onClick={onSelect}
      className="px-3 py-1.5 text-left text-sm whitespace-nowrap text-fg hover:bg-surface"
    >
      {children}
    </button>
  );
}
