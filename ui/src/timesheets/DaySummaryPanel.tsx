// The day view's figures: pending review, approved, all, and the review progress.
import { StatCard } from '../shared/controls/basic';
import { countText, durationText } from '../shared/format';
import { progressSegments, type DaySummary } from './sheet';

export function DaySummaryPanel({ summary }: { summary: DaySummary }) {
  const { pending, approved, total } = summary;
  const seg = progressSegments(approved.entries, pending.entries);
  const figure = (t: { ms: number; entries: number }) => ({ value: durationText(t.ms), sub: countText(t.entries, 'entry', 'entries') });
  return (
    <section className="flex flex-col gap-3">
      <div className="grid grid-cols-3 gap-3">
        <StatCard label="Pending review" tone="review" {...figure(pending)} />
        <StatCard label="Approved" {...figure(approved)} />
        <StatCard label="Time entry hours" {...figure(total)} />
      </div>
      <div className="flex items-center gap-3 text-xs text-fg-soft">
        <span>Review progress</span>
        <span>
          {approved.entries}/{approved.entries + pending.entries} approved
        </span>
        <div className="flex flex-1 gap-0.5" aria-hidden>
          {seg.total === 0 ? (
            <span className="h-1.5 flex-1 rounded-sm bg-surface-strong" />
          ) : (
            Array.from({ length: seg.total }, (_, i) => (
              <span key={i} className={`h-1.5 flex-1 rounded-sm ${i < seg.lit ? 'bg-success' : 'bg-surface-strong'}`} />
            ))
          )}
        </div>
      </div>
    </section>
  );
}
