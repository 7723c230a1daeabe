// Sentences of the suggestion engine's panels, built from the metrics and the status.
import type { AiMetrics, AiStatus, ModelArtifactSummary } from '../foundation/types';
import { countText, percentText } from '../shared/format';

/** Reviews before calibration starts, and the confidence cap until then, in percent. */
export const CALIBRATION_OUTCOMES = 50;
export const UNCALIBRATED_CAP = 90;

/** a as a share of b, "-" when b is 0. */
export function formatShare(a: number, b: number): string {
  return b === 0 ? '-' : percentText(a / b);
}

/** How long ago a time was: "just now", "12m ago", "5h ago" (under 48 h), "3d ago". */
export function formatAgo(time: number, now: number = Date.now()): string {
  const minutes = Math.max(0, Math.round((now - time) / 60_000));
  if (minutes < 1) return 'just now';
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 48) return `${hours}h ago`;
  return `${Math.round(hours / 24)}d ago`;
}

/** What auto-approval at a percent would have done over the metrics' window. */
export function thresholdPreview(percent: number, metrics: AiMetrics | null, calibrated: boolean): string {
  if (!metrics) return 'Loading the preview…';
  const range = `the last ${metrics.days} days`;
  if (metrics.entries === 0) return `No suggested entries in ${range} to preview against yet.`;
  const point = metrics.thresholds.find((p) => p.percent === percent);
  if (!point) return '';
  const wrong =
    point.autoApproved === 0
      ? ''
      : point.wrong === 0
        ? ', and none of them would have been wrong'
        : `, and ${point.wrong} of them would have been wrong`;
  const cap =
    !calibrated && percent > UNCALIBRATED_CAP
      ? ` Until calibration starts, model suggestions stop at ${UNCALIBRATED_CAP}%, so only rule matches clear it.`
      : '';
  return (
    `At ${percent}%, ${formatShare(point.autoApproved, metrics.entries)} of ${range}' entries ` +
    `(${point.autoApproved} of ${metrics.entries}) would have auto-approved${wrong}.${cap}`
  );
}

export const activeModel = (models: ModelArtifactSummary[]) => models.find((m) => m.active);

/** Whether the shown confidence is calibrated yet, and on what. */
export function calibrationNote(metrics: AiMetrics, status: AiStatus | null, now: number = Date.now()): string {
  const curve = activeModel(metrics.calibration.history);
  if (status?.calibrated && curve)
    return `Calibrated on your last ${countText(curve.examples, 'review')}, refit ${formatAgo(curve.trainedAt, now)}.`;
  const outcomes = Math.min(status?.outcomes ?? 0, CALIBRATION_OUTCOMES);
  return (
    `Learning: ${outcomes} of ${CALIBRATION_OUTCOMES} reviews before calibration starts. ` +
    `Until then, confidence is capped at ${UNCALIBRATED_CAP}%.`
  );
}

/** "Category model: 120 examples · 84% on the holdout · trained 2h ago", or not trained yet. */
export function modelLine(label: string, models: ModelArtifactSummary[], now: number = Date.now()): string {
  const model = activeModel(models);
  if (!model) return `${label}: not trained yet`;
  const holdout = model.holdoutAccuracy === undefined ? '' : ` · ${percentText(model.holdoutAccuracy)} on the holdout`;
  return `${label}: ${countText(model.examples, 'example')}${holdout} · trained ${formatAgo(model.trainedAt, now)}`;
}
