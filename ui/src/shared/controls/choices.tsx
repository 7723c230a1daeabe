// Controls that pick one of a few values or switch one on: segmented
// choices, the period choice, tabs and the switch.
import type { Period } from '../dates';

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
