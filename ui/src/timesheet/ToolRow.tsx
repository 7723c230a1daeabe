import type { Category, Project } from '../foundation/types';
import { shortcutLabel } from '../foundation/platform';
import { FilterPicker, Picker } from '../shared/controls/Picker';
import { Tooltip } from '../shared/controls/Tooltip';
import { colourOf } from '../timesheets/labels';
import type { Columns } from './columns';
import { ColumnsMenu } from './ColumnsMenu';
import type { GroupBy } from './model';
import { Button } from '../shared/controls/Button';

const GROUPS: { label: string; value: GroupBy }[] = [
  { label: 'Project', value: 'project' },
  { label: 'Category', value: 'category' },
  { label: 'App', value: 'app' },
  { label: 'None', value: 'none' },
];

export const APPROVE_ALL_SHORTCUT = shortcutLabel('Enter', true);

export function ToolRow({
  groupBy,
  categoryFilter,
  projectFilter,
  categories,
  projects,
  columns,
  toReview,
  canApproveAll,
  onGroupBy,
  onCategoryFilter,
  onProjectFilter,
  onColumns,
  onAddTime,
  onReview,
  onApproveAll,
}: {
  groupBy: GroupBy;
  categoryFilter: string;
  projectFilter: string;
  categories: Category[];
  projects: Project[];
  columns: Columns;
  toReview: number;
  canApproveAll: boolean;
  onGroupBy: (g: GroupBy) => void;
  onCategoryFilter: (v: string) => void;
  onProjectFilter: (v: string) => void;
  onColumns: (c: Columns) => void;
  onAddTime: () => void;
  onReview: () => void;
  onApproveAll: () => void;
}) {
  return (
    <div className="flex flex-wrap items-center gap-2">
      <span className="text-xs text-fg-soft">Group:</span>
      <Picker look="compact" ariaLabel="Group" value={groupBy} options={GROUPS} onChange={onGroupBy} />
      <FilterPicker
        name="Category"
        value={categoryFilter}
        options={[
          { label: 'Uncategorized', value: 'none' },
          ...categories.filter((c) => !c.archived).map((c) => ({ label: c.name, value: c.id, colour: colourOf(c) })),
        ]}
        onChange={onCategoryFilter}
      />
      {projects.length > 0 && (
        <FilterPicker
          name="Project"
          value={projectFilter}
          options={[{ label: 'No project', value: 'none' }, ...projects.map((p) => ({ label: p.name, value: p.id, colour: colourOf(p) }))]}
          onChange={onProjectFilter}
        />
      )}
      <ColumnsMenu columns={columns} onChange={onColumns} />
      <div className="ml-auto flex items-center gap-2">
        <Button variant="plain" size="sm" onClick={onAddTime}>
          + Add time
        </Button>
        {toReview > 0 && (
          <Button variant="plain" size="sm" className="border-review/50 text-review" onClick={onReview}>
            Review {toReview}
          </Button>
        )}
        <Tooltip text={`Approve all (${APPROVE_ALL_SHORTCUT})`}>
          <Button variant="primary" size="sm" className="flex items-center gap-2" disabled={!canApproveAll} onClick={onApproveAll}>
            Approve all
            <span className="text-[0.6875rem] opacity-70">{APPROVE_ALL_SHORTCUT}</span>
          </Button>
        </Tooltip>
      </div>
    </div>
  );
}
