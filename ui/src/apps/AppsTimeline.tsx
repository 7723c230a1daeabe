import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { activity_snapshot } from '../foundation/commands';
import type { Segment } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';
import { appTotals, nameColours } from '../shared/colours';
import { EmptyState, ErrorBanner, StepNav } from '../shared/controls/basic';
import { addDays, sameDay, startOfDay } from '../shared/dates';
import { durationText } from '../shared/format';
import { hourLabels, hoursOfDay } from '../shared/timeline';
import { Donut } from '../shared/charts/Donut';
import { clockText, hourText } from '../shared/format';
import type { Category, Project, TrackedApp } from '../foundation/types';
import { CategoryPicker, ProjectPicker } from './DefaultPickers';
import { appForName, dayHourSpan, dayItems, playheadAfterKey } from './model';
import type { UpdateApp } from './useApps';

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
  const [segments, setSegments] = useState<Segment[]>([]);
  const [now, setNow] = useState(() => Date.now());
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);
  const [pinned, setPinned] = useState<number | null>(null);
  const [hover, setHover] = useState<number | null>(null);
  const dragging = useRef(false);
  const stripRef = useRef<HTMLDivElement>(null);

  const dayStart = day.getTime();
  const dayEnd = addDays(day, 1).getTime();

  const load = useCallback(() => {
    const mine = ++latest.current;
    activity_snapshot(dayStart, dayEnd).then(
      (snap) => {
        if (mine !== latest.current) return;
        setSegments((snap.segments ?? []).filter((s) => s.startedAt < dayEnd && (s.endedAt ?? Date.now()) > dayStart));
        setNow(Date.now());
        setError(null);
        setLoading(false);
      },
      (e) => {
        if (mine !== latest.current) return;
        setError(errorText(e));
        setLoading(false);
      },
    );
  }, [dayStart, dayEnd]);

  useEffect(() => {
    setSegments([]);
    setPinned(null);
    setLoading(true);
    load();
  }, [load]);
  useAppEvent('activity-changed', load);
  useAppEvent('activity-tick', () => setNow(Date.now()));

  const items = useMemo(() => dayItems(segments, dayStart, dayEnd, now), [segments, dayStart, dayEnd, now]);
  const span = dayHourSpan(items, dayStart, hoursOfDay(day), now);
  const a = dayStart + span.first * HOUR;
  const b = dayStart + span.last * HOUR;
  const place = (t: number) => `${((Math.min(Math.max(t, a), b) - a) / (b - a)) * 100}%`;
  const totals = appTotals(
    items.map((i) => ({ ...i.segment, startedAt: i.start, endedAt: i.end })),
    now,
  );
  const sum = totals.reduce((s, t) => s + t.ms, 0);
  const colours = nameColours(totals.map((t) => t.app));
  const isToday = sameDay(day, new Date());
  const hours = [span.first, ...hourLabels(span), span.last];
  const clamp = (t: number) => Math.min(Math.max(t, a), b);
  const nowInDay = now >= dayStart && now < dayEnd;
  const lastEnd = items.length ? Math.max(...items.map((i) => i.end)) - 1 : a;
  const fallback = clamp(nowInDay ? now : lastEnd);
  const shown = hover ?? pinned ?? fallback;
  const under = [...new Set(items.filter((i) => i.start <= shown && shown <= i.end).map((i) => i.app))];
  const underText = under.length ? under.join(', ') : 'No activity';
  const timeAt = (clientX: number) => {
    const rect = stripRef.current?.getBoundingClientRect();
    if (!rect || rect.width === 0) return fallback;
    return clamp(a + ((clientX - rect.left) / rect.width) * (b - a));
  };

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
            isCurrent={isToday}
            onStep={(n) => setDay((d) => addDays(d, n))}
            onToday={() => setDay(startOfDay(new Date()))}
          />
        </div>
      </div>
      {error && <ErrorBanner text={error} onRetry={load} />}
      <div className="rounded-lg border border-line bg-panel p-4">
        <div
          ref={stripRef}
          role="slider"
          tabIndex={0}
          aria-label="Activity playhead"
          aria-valuemin={a}
          aria-valuemax={b}
          aria-valuenow={shown}
          aria-valuetext={`${clockText(shown)}: ${underText}`}
          onPointerDown={(e) => {
            e.currentTarget.setPointerCapture?.(e.pointerId);
            dragging.current = true;
            const t = timeAt(e.clientX);
            setHover(t);
            setPinned(t);
          }}
          onPointerMove={(e) => {
            const t = timeAt(e.clientX);
            setHover(t);
            if (dragging.current) setPinned(t);
          }}
          onPointerUp={(e) => {
            const t = timeAt(e.clientX);
            setHover(t);
            setPinned(t);
            dragging.current = false;
          }}
          onPointerCancel={() => {
            dragging.current = false;
            setHover(null);
          }}
          onPointerLeave={() => !dragging.current && setHover(null)}
          onKeyDown={(e) => {
            const next = playheadAfterKey(e.key, pinned ?? fallback, a, b);
            if (next === null) return;
            e.preventDefault();
            setPinned(next);
          }}
          className="relative mt-5 h-36 cursor-col-resize touch-none focus-visible:outline-2 focus-visible:outline-accent-text"
        >
          {hours.map((h) => (
            <span key={h} aria-hidden className="absolute inset-y-0 w-px bg-line-soft" style={{ left: place(dayStart + h * HOUR) }} />
          ))}
          {items.map((i) => (
            <span
              key={`${i.segment.id}-${i.start}`}
              title={`${i.app} · ${durationText(i.end - i.start)}`}
              className="absolute inset-y-4 rounded-sm"
              style={{
                left: place(i.start),
                width: `max(2px, calc(${place(i.end)} - ${place(i.start)}))`,
                background: colours.get(i.app),
                opacity: 0.85,
              }}
            />
          ))}
          {now >= a && now <= b && (
            <span aria-hidden className="absolute inset-y-0 border-l border-dashed border-accent" style={{ left: place(now) }} />
          )}
          <span aria-hidden className="absolute inset-y-0 w-0.5 -translate-x-1/2 bg-accent" style={{ left: place(pinned ?? fallback) }}>
            <span className="absolute -top-1 left-1/2 size-2.5 -translate-x-1/2 rounded-full bg-accent" />
          </span>
          <span
            aria-hidden
            className="absolute -top-5 -translate-x-1/2 rounded bg-surface-strong px-1 text-[10px] text-fg-strong"
            style={{ left: `clamp(32px, ${place(shown)}, calc(100% - 32px))` }}
          >
            {clockText(shown)}
          </span>
        </div>
        <div className="relative mt-1 h-4 text-[10px] text-fg-faint">
          {hours.map((h) => (
            <span
              key={h}
              data-testid="apps-hour"
              className="absolute -translate-x-1/2 whitespace-nowrap"
              style={{ left: place(dayStart + h * HOUR) }}
            >
              {hourText(dayStart + h * HOUR)}
            </span>
          ))}
        </div>
        <p aria-live="polite" className="mt-2 text-xs text-fg-soft">
          {clockText(shown)} · {underText}
        </p>
      </div>
      <div className="grid gap-4 md:grid-cols-[auto_1fr]">
        <div className="flex flex-col items-center gap-2 rounded-lg border border-line bg-panel p-4">
          <h3 className="self-start text-sm font-semibold text-fg-strong">Total tracked time</h3>
          <div role="figure" aria-label="Apps & Websites">
            <Donut
              size={190}
              legend={false}
              limit={Number.POSITIVE_INFINITY}
              slices={totals.map((t) => ({ key: t.app, label: t.app, ms: t.ms, colour: colours.get(t.app) ?? '' }))}
            />
          </div>
        </div>
        <div className="rounded-lg border border-line bg-panel">
          <h3 className="px-4 pt-3 text-sm font-semibold text-fg-strong">Apps & Websites</h3>
          {loading ? (
            <p className="px-4 py-6 text-sm text-fg-soft">Loading activity...</p>
          ) : totals.length === 0 ? (
            <EmptyState title="No activity tracked this day" />
          ) : (
            <table className="w-full text-left text-sm">
              <thead className="text-xs text-fg-soft">
                <tr>
                  <th className="px-4 py-2 font-medium">Share</th>
                  <th className="px-4 py-2 font-medium">Application / Website · Defaults</th>
                  <th className="px-4 py-2 text-right font-medium">Duration</th>
                </tr>
              </thead>
              <tbody>
                {totals.map((t) => {
                  const share = sum > 0 ? Math.round((t.ms / sum) * 100) : 0;
                  return (
                    <tr key={t.app} className="border-t border-line">
                      <td className="w-32 px-4 py-2">
                        <span className="text-xs text-fg-soft">{share}%</span>
                        <span className="mt-1 block h-1 rounded-full bg-surface-strong">
                          <span className="block h-full rounded-full" style={{ width: `${share}%`, background: colours.get(t.app) }} />
                        </span>
                      </td>
                      <td className="px-4 py-2">
                        <span className="mr-2 inline-block size-2 rounded-full" style={{ background: colours.get(t.app) }} />
                        {t.app}
                        <RowDefaults
                          app={appForName(t.app, items, apps)}
                          name={t.app}
                          categories={categories}
                          projects={projects}
                          update={update}
                        />
                      </td>
                      <td className="px-4 py-2 text-right tabular-nums">{durationText(t.ms)}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
        </div>
      </div>
    </div>
  );
}

function RowDefaults({
  app,
  name,
  categories,
  projects,
  update,
}: {
  app: TrackedApp | undefined;
  name: string;
  categories: Category[];
  projects: Project[];
  update: UpdateApp;
}) {
  if (!app) return <div className="mt-1 text-xs text-fg-faint">Defaults unavailable</div>;
  return (
    <div className="mt-1 flex flex-wrap gap-2">
      <CategoryPicker app={app} categories={categories} update={update} label={`Default category for ${name}`} />
      <ProjectPicker app={app} projects={projects} update={update} label={`Default project for ${name}`} />
    </div>
  );
}
