import { durationText } from '../format';

export function BarRow({
  label,
  ms,
  max,
  colour = 'var(--accent)',
  trailing,
}: {
  label: string;
  ms: number;
  max: number;
  colour?: string;
  trailing?: string;
}) {
  const share = max > 0 ? Math.min(1, ms / max) : 0;
  return (
    <div className="space-y-1 text-xs">
      <div className="flex gap-2">
        <span className="truncate text-fg">{label}</span>
        <span className="ml-auto text-fg-soft">{trailing ?? durationText(ms)}</span>
      </div>
      <div className="h-1 w-full rounded-full bg-surface-strong">
        <div className="h-full rounded-full" style={{ width: `${share * 100}%`, background: colour }} />
      </div>
    </div>
  );
}
