// The apps screen's timeline view: one day of captured activity, its
// playhead, and each app's share of the day.
import { useMemo, useRef, useState } from 'react';
import type { Category, Project, TrackedApp } from '../foundation/types';
import { appTotals, nameColours } from '../shared/colours';
import { ErrorBanner, StepNav } from '../shared/controls/basic';
import { addDays, sameDay, startOfDay } from '../shared/dates';
import { hourLabels, hoursOfDay } from '../shared/timeline';
import { ActivityStrip } from './ActivityStrip';
import { AppShares } from './AppShares';
import { appsAt, dayHourSpan, dayItems, restingPlayhead } from './model';
import { useDayActivity } from './useDayActivity';
import type { UpdateApp } from './useApps';
import { usePlayhead } from './usePlayhead';

const HOUR = 3_600_000;

/** One day of captured activity as bars along the visible hours, with each app's share. */
export function AppsTimeline({
  apps,
  categories,
  projects,
  update,
}: {
  apps: TrackedApp[];
  categories: Category[];
  projects: Project[];
  update: UpdateApp;
}) {
  const [day, setDay] = useState(() => startOfDay(new Date()));
  const dayStart = day.getTime();
  const dayEnd = addDays(day, 1).getTime();
  const { segments, now, loading, error, load } = useDayActivity(dayStart, dayEnd);
  const stripRef = useRef<HTMLDivElement>(null);

  const items = useMemo(() => dayItems(segments, dayStart, dayEnd, now), [segments, dayStart, dayEnd, now]);
  const span = dayHourSpan(items, dayStart, hoursOfDay(day), now);
  const a = dayStart + span.first * HOUR;
  const b = dayStart + span.last * HOUR;
  const totals = appTotals(
    items.map((i) => ({ ...i.segment, startedAt: i.start, endedAt: i.end })),
    now,
  );
  const colours = nameColours(totals.map((t) => t.app));
  const playhead = usePlayhead(stripRef, dayStart, a, b, restingPlayhead(items, a, b, now, dayStart, dayEnd));
  const under = appsAt(items, playhead.shown);

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center gap-3">
        <h2 className="text-sm font-semibold text-fg-strong">Timeline</h2>
        <span className="text-sm text-fg-soft">
          {day.toLocaleDateString(undefined, { weekday: 'long', month: 'long', day: 'numeric', year: 'numeric' })}
        </span>
        <div className="ml-auto">
          <StepNav
            unit="day"
            isCurrent={sameDay(day, new Date())}
            onStep={(n) => setDay((d) => addDays(d, n))}
            onToday={() => setDay(startOfDay(new Date()))}
          />
        </div>
      </div>
      {error && <ErrorBanner text={error} onRetry={load} />}
      <ActivityStrip
        strip={stripRef}
        items={items}
        colours={colours}
        dayStart={dayStart}
        hours={[span.first, ...hourLabels(span), span.last]}
        a={a}
        b={b}
        now={now}
        head={playhead.head}
        shown={playhead.shown}
        underText={under.length ? under.join(', ') : 'No activity'}
        handlers={playhead.handlers}
      />
      <AppShares
        totals={totals}
        colours={colours}
        items={items}
        loading={loading}
        apps={apps}
        categories={categories}
        projects={projects}
        update={update}
      />
    </div>
  );
}
