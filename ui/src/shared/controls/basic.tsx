// Small presentational controls shared by every screen.
import { useId, type ReactNode } from 'react';
import type { Period } from '../dates';
import { Tooltip } from './Tooltip';
import { Button } from './Button';

export interface Choice<V extends string | number> {
  label: string;
  value: V;
}

export function Segmented<V extends string | number>({
  name,
  value,
  options,
  onChange,
  disabled,
}: {
  name: string;
  value: V;
  options: Choice<V>[];
  onChange: (value: V) => void;
  disabled?: boolean;
}) {
  return (
    <div role="radiogroup" aria-label={name} className="inline-flex rounded-md border border-line bg-inset-soft p-0.5">
      {options.map((o) => (
        <button
          key={String(o.value)}
          type="button"
          role="radio"
          aria-checked={o.value === value}
          disabled={disabled}
          onClick={() => onChange(o.value)}
          className={`rounded px-2.5 py-1 text-xs disabled:opacity-50 ${
            o.value === value ? 'bg-accent text-accent-fg' : 'text-fg-muted hover:text-fg-strong'
          }`}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}

export function Switch({
  checked,
  onChange,
  label,
  disabled,
}: {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label: string;
  disabled?: boolean;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      onClick={() => onChange(!checked)}
      className={`relative h-5 w-9 shrink-0 rounded-full transition-colors disabled:opacity-40 ${
        checked ? 'bg-accent' : 'bg-surface-strong'
      }`}
    >
      <span className={`absolute top-0.5 size-4 rounded-full bg-white shadow transition-all ${checked ? 'left-[1.125rem]' : 'left-0.5'}`} />
    </button>
  );
}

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

const PERIODS: Choice<Period>[] = [
  { label: 'Day', value: 'day' },
  { label: 'Week', value: 'week' },
  { label: 'Month', value: 'month' },
];

export function PeriodChoice({ value, onChange }: { value: Period; onChange: (p: Period) => void }) {
  return <Segmented name="Period" value={value} options={PERIODS} onChange={onChange} />;
}

export function Tabs<V extends string>({
  value,
  tabs,
  onChange,
}: {
  value: V;
  tabs: { label: string; value: V; count?: number }[];
  onChange: (v: V) => void;
}) {
  return (
    <div role="tablist" className="flex gap-1 border-b border-line">
      {tabs.map((t) => (
        <button
          key={t.value}
          type="button"
          role="tab"
          aria-selected={t.value === value}
          onClick={() => onChange(t.value)}
          className={`-mb-px border-b-2 px-3 py-1.5 text-sm ${
            t.value === value ? 'border-accent text-fg-strong' : 'border-transparent text-fg-soft hover:text-fg'
          }`}
        >
          {t.label}
          {t.count !== undefined && <span className="ml-1.5 text-xs text-fg-faint">{t.count}</span>}
        </button>
      ))}
    </div>
  );
}

export type StatTone = 'review' | 'accent' | 'danger';
const TONES: Record<StatTone, string> = { review: 'text-review', accent: 'text-accent-text', danger: 'text-danger' };

export function StatCard({
  label,
  value,
  sub,
  tone,
  pressed,
  onPress,
}: {
  label: string;
  value: ReactNode;
  sub?: ReactNode;
  tone?: StatTone;
  pressed?: boolean;
  onPress?: () => void;
}) {
  const body = (
    <>
      <div className="text-[0.6875rem] tracking-wide text-fg-soft uppercase">{label}</div>
      <div className={`mt-1 text-xl font-semibold ${tone ? TONES[tone] : 'text-fg-strong'}`}>{value}</div>
      {sub && <div className="mt-0.5 text-xs text-fg-faint">{sub}</div>}
    </>
  );
  const cls = `shape-cell border border-line bg-surface p-3 text-left ${pressed ? 'shape-pressed' : ''}`;
  return onPress ? (
    <Button variant="plain" size="compact" className="hover:bg-surface-strong" aria-pressed={pressed} onClick={onPress}>
      {body}
    </Button>
  ) : (
    <div className={cls}>{body}</div>
  );
}

export function ProgressBar({ share, warnAt = 1, label }: { share: number; warnAt?: number; label?: string }) {
  const clamped = Math.min(1, Math.max(0, share));
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(clamped * 100)}
      className="h-1.5 w-full overflow-hidden rounded-full bg-surface-strong"
    >
      <div className={`h-full ${share >= warnAt ? 'bg-danger' : 'bg-accent'}`} style={{ width: `${clamped * 100}%` }} />
    </div>
  );
}

export function EmptyState({ title, hint, action }: { title: string; hint?: string; action?: ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-2 px-6 py-12 text-center">
      <div className="text-sm text-fg-strong">{title}</div>
      {hint && <div className="max-w-sm text-xs text-fg-soft">{hint}</div>}
      {action}
    </div>
  );
}

export function ErrorBanner({ text, onRetry }: { text: string; onRetry?: () => void }) {
  return (
    <div role="alert" className="flex items-center gap-3 rounded-md border border-danger/40 bg-danger-soft px-3 py-2 text-sm text-danger">
      <span className="min-w-0 flex-1 break-words">{text}</span>
      {onRetry && (
        <Button variant="danger" size="tiny" onClick={onRetry}>
          Retry
        </Button>
      )}
    </div>
  );
}

export function LoadingSkeleton() {
  return (
    <div aria-busy="true" className="flex flex-col gap-2 p-4">
      {[0, 1, 2, 3, 4].map((i) => (
        <div key={i} className="h-8 rounded-md bg-surface-strong" style={{ opacity: 1 - i * 0.12 }} />
      ))}
    </div>
  );
}

export function ColourDot({ colour, size = 8 }: { colour: string; size?: number }) {
  return <span aria-hidden className="inline-block shrink-0 rounded-full" style={{ background: colour, width: size, height: size }} />;
}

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
