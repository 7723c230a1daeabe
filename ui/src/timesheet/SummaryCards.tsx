import { ProgressBar, StatCard } from '../shared/controls/basic';
import { countText, durationText, hoursText } from '../shared/format';
import type { Summary } from './model';

export function SummaryCards({ s }: { s: Summary }) {
  const percent = (part: number, whole: number) => (whole > 0 ? Math.round((part / whole) * 100) : 0);
  const entries = (n: number) => countText(n, 'entry', 'entries');
  return (
    <div className="flex flex-col gap-3">
      <div className="shape-grid grid grid-cols-3 gap-3">
        <StatCard label="Pending review" tone="review" value={durationText(s.reviewMs)} sub={entries(s.reviewCount)} />
        <StatCard
          label="Approved"
          tone="accent"
          value={durationText(s.approvedMs)}
          sub={`${entries(s.approvedCount)}${s.autoCount ? ` · ${s.autoCount} auto` : ''}`}
        />
        <StatCard
          label="Total"
          value={durationText(s.totalMs)}
          sub={`${durationText(s.workMs)} work · ${percent(s.workMs, s.targetMs)}% of ${hoursText(s.targetMs)} target`}
        />
      </div>
      <div className="flex items-center gap-3">
        <ProgressBar label="Reviewed share of tracked time" share={s.totalMs > 0 ? s.approvedMs / s.totalMs : 0} warnAt={2} />
        <span className="shrink-0 text-xs text-fg-soft">{percent(s.approvedMs, s.totalMs)}% reviewed</span>
      </div>
    </div>
  );
}
