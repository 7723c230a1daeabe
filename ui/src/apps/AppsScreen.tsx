import { useState } from 'react';
import { PageHeader, Tabs } from '../shared/controls/basic';
import { AppsTable } from './AppsTable';
import { AppsTimeline } from './AppsTimeline';
import { useApps } from './useApps';

type View = 'timeline' | 'table';

/** "Apps & Websites": a day of activity on a timeline, and the table of every tracked app. */
export function AppsScreen() {
  const data = useApps();
  const [view, setView] = useState<View>('timeline');
  const excluded = data.apps.filter((a) => a.excluded).length;
  return (
    <div className="flex h-full flex-col overflow-auto">
      <PageHeader
        title="Apps & Websites"
        actions={
          <div className="flex gap-3 text-xs text-fg-soft">
            <span>Total: {data.apps.length}</span>
            <span>Tracking: {data.apps.length - excluded}</span>
            {excluded > 0 && <span>Excluded: {excluded}</span>}
          </div>
        }
      />
      <div className="flex flex-col gap-4 px-6 pb-6">
        <p className="text-sm text-fg-soft">
          Manage detected applications, map default categories and projects, or exclude sensitive tools from tracking.
        </p>
        <div aria-label="Apps views">
          <Tabs
            value={view}
            onChange={setView}
            tabs={[
              { label: 'Timeline', value: 'timeline' },
              { label: 'Table', value: 'table' },
            ]}
          />
        </div>
        {view === 'timeline' ? <AppsTimeline {...data} /> : <AppsTable {...data} />}
      </div>
    </div>
  );
}
