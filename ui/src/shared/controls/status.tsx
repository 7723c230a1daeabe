// What a screen shows about its data: a headline figure, a progress bar, an
// empty state, an error with its retry, a loading placeholder, a colour dot.
import type { ReactNode } from 'react';
import { Button } from './Button';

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
