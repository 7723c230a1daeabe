// The row above the Time Entries views: the view tabs, and the grouping,
// stacking and unit of the table and charts (kept in place, hidden, for the
// log so the tabs do not move).
import { Segmented, Tabs, type Choice } from '../shared/controls/basic';
import { Picker } from '../shared/controls/Picker';
import type { Period } from '../shared/dates';
import type { Metric, Unit } from './rollup';
import type { AnalysisGroup, AnalysisRoute, AnalysisView } from './route';

const TABS: { label: string; value: AnalysisView }[] = [
  { label: 'Table', value: 'table' },
  { label: 'Charts', value: 'charts' },
  { label: 'Log', value: 'log' },
];
const GROUPS: { label: string; value: AnalysisGroup }[] = [
  { label: 'Category', value: 'category' },
  { label: 'Project', value: 'project' },
  { label: 'Client', value: 'client' },
  { label: 'App', value: 'app' },
  { label: 'Status', value: 'status' },
];
const STACKS: { label: string; value: Period }[] = [
  { label: 'Day', value: 'day' },
  { label: 'Week', value: 'week' },
  { label: 'Month', value: 'month' },
];
const UNIT_CHOICES: Choice<Unit>[] = [
  { label: 'h', value: 'h' },
  { label: '%', value: '%' },
];

export function AnalysisControls({
  view,
  groupBy,
  stackBy,
  metric,
  unit,
  onRoute,
  onUnit,
}: {
  view: AnalysisView;
  groupBy: AnalysisGroup;
  stackBy: Period;
  metric: Metric;
  unit: Unit;
  onRoute: (patch: Partial<AnalysisRoute>) => void;
  onUnit: (unit: Unit) => void;
}) {
  return (
    <div className="flex flex-wrap items-end gap-3">
      <Tabs value={view} tabs={TABS} onChange={(v) => onRoute({ view: v })} />
      <div className={`ml-auto flex items-center gap-2 text-xs text-fg-soft ${view === 'log' ? 'invisible' : ''}`}>
        {view === 'table' && (
          <>
            Group:
            <Picker look="compact" ariaLabel="Group" value={groupBy} options={GROUPS} onChange={(g) => onRoute({ groupBy: g })} />
          </>
        )}
        Stack:
        <Picker look="compact" ariaLabel="Stack" value={stackBy} options={STACKS} onChange={(s) => onRoute({ stackBy: s })} />
        {view === 'table' && metric === 'time' && <Segmented name="Unit" value={unit} options={UNIT_CHOICES} onChange={onUnit} />}
      </div>
    </div>
  );
}
