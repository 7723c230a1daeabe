// A screen's header with its actions, and the previous / today / next steps
// that most headers carry.
import type { ReactNode } from 'react';
import { Button } from './Button';
import { Tooltip } from './Tooltip';

export function PageHeader({ title, crumb, actions }: { title: string; crumb?: string; actions?: ReactNode }) {
  return (
    <header className="flex items-center gap-3 px-6 pt-5 pb-3">
      <h1 className="text-lg font-semibold text-fg-strong">
        {title}
        {crumb && <span className="ml-2 font-normal text-fg-soft">/ {crumb}</span>}
      </h1>
      <div className="ml-auto flex items-center gap-2">{actions}</div>
    </header>
  );
}

export function StepNav({
  unit,
  onStep,
  onToday,
  isCurrent,
}: {
  unit: string;
  onStep: (n: number) => void;
  onToday: () => void;
  isCurrent: boolean;
}) {
  return (
    <div className="inline-flex items-center gap-1">
      <Tooltip text={`Previous ${unit}`}>
        <Button variant="plain" size="compact" aria-label={`Previous ${unit}`} onClick={() => onStep(-1)}>
          ‹
        </Button>
      </Tooltip>
      <Tooltip text="Jump to today">
        <Button variant="plain" size="compact" className="relative" onClick={onToday}>
          Today
          {!isCurrent && <span aria-hidden className="absolute -top-0.5 -right-0.5 size-1.5 rounded-full bg-accent" />}
        </Button>
      </Tooltip>
      <Tooltip text={`Next ${unit}`}>
        <Button variant="plain" size="compact" aria-label={`Next ${unit}`} onClick={() => onStep(1)}>
          ›
        </Button>
      </Tooltip>
    </div>
  );
}
