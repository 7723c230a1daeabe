// The period summary in the calendar's right column: work against the target,
// time by category and, for a day, the top apps.
import type { Segment } from '../foundation/types';
import { BarRow } from '../shared/charts/BarRow';
import { Donut } from '../shared/charts/Donut';
import { ProgressBar, StatCard } from '../shared/controls/basic';
import { Tooltip } from '../shared/controls/Tooltip';
import { appTotals } from '../shared/colours';
import type { Period } from '../shared/dates';
import { countText, durationText, hoursText } from '../shared/format';
import type { PeriodSummary } from './model';

const TITLES: Record<Period, string> = { day: 'Day summary', week: 'Week summary', month: 'Month summary' };
const MIN_APP_MS = 60_000;

function TopApps({ segments, now }: { segments: Segment[]; now: number }) {
  const apps = appTotals(segments, now).filter((a) => a.ms >= MIN_APP_MS);
  if (apps.length === 0) return null;
  const shown = apps.length > 5 ? apps.slice(0, 4) : apps;
  const folded = apps.length > 5 ? apps.slice(4) : [];
  const max = apps[0].ms;
  return (
    <div className="flex flex-col gap-2">
      <h3 className="text-[0.6875rem] tracking-wide text-fg-soft uppercase">Top apps</h3>
      {shown.map((a) => (
        <BarRow key={a.app} label={a.app} ms={a.ms} max={max} />
      ))}
      {folded.length > 0 && (
        <Tooltip text={folded.map((a) => `${a.app} ${durationText(a.ms)}`).join('\n')}>
          <div tabIndex={0}>
            <BarRow label={`Other (${folded.length})`} ms={folded.reduce((s, a) => s + a.ms, 0)} max={max} colour="var(--fg-ghost)" />
          </div>
        </Tooltip>
      )}
    </div>
  );
}

export function Summary({
  scale,
  summary,
  target,
  processing,
  segments,
  now,
}: {
  scale: Period;
  summary: PeriodSummary;
  target: number;
  processing: number;
  segments: Segment[];
  now: number;
}) {
  const share = target > 0 ? summary.workMs / target : 0;
  return (
    <div className="flex flex-col gap-4" data-testid="summary">
      <h2 className="text-sm font-semibold text-fg-strong">{TITLES[scale]}</h2>
      <StatCard
        label="Work hours"
        value={durationText(summary.workMs)}
        sub={
          <span className="flex flex-col gap-1.5">
            <span>
              {Math.round(share * 100)}% of {hoursText(target)} · {countText(summary.count, 'entry', 'entries')}
            </span>
            <ProgressBar share={share} warnAt={Infinity} label="Work hours against target" />
            {processing > 0 && <span>Categorizing {countText(processing, 'entry', 'entries')}…</span>}
          </span>
        }
      />
      <div className="flex flex-col gap-2">
        <h3 className="text-[0.6875rem] tracking-wide text-fg-soft uppercase">Time by category</h3>
        <Donut slices={summary.slices} size={112} limit={3} foldSingle ordered />
      </div>
      {scale === 'day' && <TopApps segments={segments} now={now} />}
    </div>
  );
}
