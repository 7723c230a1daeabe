// The Time Entries screen's four headline figures; the first three also pick
// what the table counts.
import { LoadingSkeleton, StatCard } from '../shared/controls/basic';
import { countText, durationText } from '../shared/format';
import type { Metric } from './rollup';
import type { Totals } from './useAnalysisTotals';

export function AnalysisStats({
  totals,
  loading,
  metric,
  onMetric,
}: {
  totals: Totals | null;
  loading: boolean;
  metric: Metric;
  onMetric: (metric: Metric) => void;
}) {
  if (!totals && loading) return <LoadingSkeleton />;
  const t = totals?.total;
  const activeDays = totals?.activeDays ?? 0;
  return (
    <div className="shape-grid grid grid-cols-2 gap-3 lg:grid-cols-4">
      <StatCard label="Time" value={durationText(t?.ms ?? 0)} pressed={metric === 'time'} onPress={() => onMetric('time')} />
      <StatCard label="Entries" value={String(t?.entries ?? 0)} pressed={metric === 'entries'} onPress={() => onMetric('entries')} />
      <StatCard
        label="Approved"
        value={`${t && t.ms > 0 ? Math.round((t.approvedMs / t.ms) * 100) : 0}%`}
        tone="accent"
        pressed={metric === 'approved'}
        onPress={() => onMetric('approved')}
      />
      <StatCard
        label="Daily avg"
        value={durationText(activeDays ? (t?.ms ?? 0) / activeDays : 0)}
        sub={`over ${countText(activeDays, 'active day')}`}
      />
    </div>
  );
}
