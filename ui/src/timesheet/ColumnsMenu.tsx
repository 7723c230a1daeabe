import { Menu } from '../shared/controls/Menu';
import type { Columns } from './columns';

const LABELS: [keyof Columns, string][] = [
  ['project', 'Project'],
  ['category', 'Category'],
  ['billable', 'Billable'],
];

export function ColumnsMenu({ columns, onChange }: { columns: Columns; onChange: (c: Columns) => void }) {
  return (
    <Menu label="Columns ▾" size="xs">
      {() =>
        LABELS.map(([key, label]) => (
          <label key={key} className="flex items-center gap-2 rounded px-2 py-1 hover:bg-surface-strong">
            <input type="checkbox" checked={columns[key]} onChange={(e) => onChange({ ...columns, [key]: e.target.checked })} />
            {label}
          </label>
        ))
      }
    </Menu>
  );
}
