// The suggestion engine's panels that the settings screen places: the
// auto-accept threshold, how the suggestions are doing, and the personal model.
import type { AiMetrics, AiStatus } from '../foundation/types';
import { Button } from '../shared/controls/Button';
import { StatCard } from '../shared/controls/basic';
import { countText } from '../shared/format';
import { CalibrationChart } from './CalibrationChart';
import { calibrationNote, formatShare, modelLine } from './texts';
import { TierBar } from './TierBar';

export { CalibrationChart } from './CalibrationChart';
export { ThresholdSlider } from './ThresholdSlider';
export { TierBar } from './TierBar';

function Heading({ children, aside }: { children: string; aside?: string }) {
  return (
    <div className="flex items-baseline gap-3">
      <h3 className="text-xs font-semibold tracking-wide text-fg-muted uppercase">{children}</h3>
      {aside && <span className="ml-auto text-xs text-fg-soft tabular-nums">{aside}</span>}
    </div>
  );
}

const CHART_NOTES = [
  'Each dot groups suggestions shown at a similar confidence. Its height is how many of them you accepted; bigger dots hold more suggestions.',
  'On the dashed line, a shown 90% was accepted 9 times in 10. Below it, suggestions were overconfident; above it, underconfident.',
  'The curve refits as you review, so these dots drift toward the line over time.',
];

/** How the suggestions did over the window: acceptance, who decided, and calibration. */
export function EffectivenessPanel({ metrics, status }: { metrics: AiMetrics; status: AiStatus | null }) {
  const { calibration } = metrics;
  return (
    <div className="space-y-5">
      <div className="grid grid-cols-3 gap-2">
        <StatCard
          label="Acceptance"
          value={formatShare(metrics.accepted, metrics.reviewed)}
          sub={`${metrics.accepted} of ${countText(metrics.reviewed, 'review')}`}
        />
        <StatCard
          label="Auto-approved"
          value={formatShare(metrics.autoApproved, metrics.decided)}
          sub={`${metrics.autoApproved} of ${metrics.decided} decided entries`}
        />
        <StatCard
          label="Changed"
          value={formatShare(metrics.changed, metrics.reviewed)}
          sub={`${metrics.changed} changed · ${metrics.rejected} rejected`}
        />
      </div>
      <div className="space-y-2">
        <Heading>Who decided</Heading>
        <TierBar tiers={metrics.tiers} />
      </div>
      <div className="space-y-2">
        <Heading aside={calibration.expectedError === undefined ? undefined : `avg gap ${Math.round(calibration.expectedError * 100)} pts`}>
          Calibration: shown vs accepted
        </Heading>
        <p className="text-xs text-fg-soft">{calibrationNote(metrics, status)}</p>
        {calibration.samples === 0 ? (
          <p className="rounded-md border border-dashed border-line-strong px-3 py-4 text-center text-xs text-fg-soft">
            No reviewed model suggestions in the last {metrics.days} days yet. Rule matches are certain, so they aren't charted.
          </p>
        ) : (
          <div className="flex flex-wrap items-center gap-x-6 gap-y-3">
            <CalibrationChart bins={calibration.bins} />
            <ul className="min-w-48 flex-1 list-none space-y-2 text-xs text-fg-soft">
              {CHART_NOTES.map((n) => (
                <li key={n}>{n}</li>
              ))}
            </ul>
          </div>
        )}
      </div>
    </div>
  );
}

/** The personal classifiers: what is trained, when it retrains, and a button to retrain now. */
export function PersonalModelPanel({ metrics, status, onRetrain }: { metrics: AiMetrics; status: AiStatus | null; onRetrain: () => void }) {
  const { models } = metrics;
  const retrain = status?.retrain;
  return (
    <div className="space-y-3">
      <ul className="list-none space-y-1 text-sm text-fg">
        <li>{modelLine('Category model', models.category)}</li>
        <li>{modelLine('Project model', models.project)}</li>
      </ul>
      <p className="text-xs text-fg-soft">
        Retrains in the background after {models.retrainAfter} new reviews or nightly, only while this computer is idle and on power. A new
        model replaces the old one only if it does at least as well on held-out entries. {countText(models.newLabels, 'new review')} since
        the last training.
      </p>
      {status?.retrainNote && (
        <p role="status" className="text-xs text-fg-muted">
          {status.retrainNote}
        </p>
      )}
      <Button
        variant="plain"
        onClick={onRetrain}
        disabled={retrain === 'queued' || retrain === 'running' || status?.sidecar === 'unavailable'}
      >
        {retrain === 'queued' ? 'Retrain queued…' : retrain === 'running' ? 'Retraining…' : 'Retrain now'}
      </Button>
    </div>
  );
}
