import { describe, expect, it } from 'vitest';
import type { AiStatus } from '../foundation/types';
import { makeAiStatus, makeMetrics as metricsFixture } from '../test/fixtures';
import { calibrationNote, formatAgo, formatShare, modelLine, thresholdPreview } from './texts';

const NOW = Date.UTC(2026, 11, 17, 12);
const MIN = 60_000;

describe('share and age texts', () => {
  it.each([
    [3, 0, '-'],
    [0, 4, '0%'],
    [1, 3, '33%'],
    [2, 3, '67%'],
    [5, 5, '100%'],
  ])('formatShare(%d, %d) is %s', (a, b, text) => expect(formatShare(a, b)).toBe(text));

  it.each([
    [NOW + 5 * MIN, 'just now'],
    [NOW - 20_000, 'just now'],
    [NOW - 40_000, '1m ago'],
    [NOW - 59 * MIN, '59m ago'],
    [NOW - 60 * MIN, '1h ago'],
    [NOW - 47 * 60 * MIN, '47h ago'],
    [NOW - 48 * 60 * MIN, '2d ago'],
    [NOW - 10 * 24 * 60 * MIN, '10d ago'],
  ])('formatAgo(%d) is %s', (time, text) => expect(formatAgo(time, NOW)).toBe(text));
});

describe('threshold preview', () => {
  const m = metricsFixture({}, { 80: [10, 0], 85: [8, 2], 95: [3, 1], 99: [0, 0] });
  it.each([
    ['loading', 80, null, true, 'Loading the preview…'],
    ['empty window', 80, metricsFixture({ entries: 0 }), true, 'No suggested entries in the last 30 days to preview against yet.'],
    ['point missing', 80, metricsFixture({ thresholds: [] }), true, ''],
    [
      'none wrong',
      80,
      m,
      true,
      "At 80%, 25% of the last 30 days' entries (10 of 40) would have auto-approved, and none of them would have been wrong.",
    ],
    [
      'some wrong',
      85,
      m,
      true,
      "At 85%, 20% of the last 30 days' entries (8 of 40) would have auto-approved, and 2 of them would have been wrong.",
    ],
    ['nothing approved', 99, m, true, "At 99%, 0% of the last 30 days' entries (0 of 40) would have auto-approved."],
    [
      'above the cap while learning',
      95,
      m,
      false,
      "At 95%, 8% of the last 30 days' entries (3 of 40) would have auto-approved, and 1 of them would have been wrong. " +
        'Until calibration starts, model suggestions stop at 90%, so only rule matches clear it.',
    ],
    [
      'at the cap while learning',
      85,
      m,
      false,
      "At 85%, 20% of the last 30 days' entries (8 of 40) would have auto-approved, and 2 of them would have been wrong.",
    ],
  ])('%s', (_, percent, metrics, calibrated, text) => expect(thresholdPreview(percent, metrics, calibrated)).toBe(text));
});

describe('calibration note and model lines', () => {
  const curve = { id: 'c1', trainedAt: NOW - 3 * 60 * MIN, examples: 64, active: true };
  const status = (over: Partial<AiStatus>): AiStatus => makeAiStatus({ calibrated: false, outcomes: 0, ...over });
  it.each([
    ['no status', null, [curve], 'Learning: 0 of 50 reviews before calibration starts. Until then, confidence is capped at 90%.'],
    [
      'more outcomes than needed',
      status({ outcomes: 120 }),
      [],
      'Learning: 50 of 50 reviews before calibration starts. Until then, confidence is capped at 90%.',
    ],
    [
      'calibrated without an active curve',
      status({ calibrated: true, outcomes: 70 }),
      [{ ...curve, active: false }],
      'Learning: 50 of 50 reviews before calibration starts. Until then, confidence is capped at 90%.',
    ],
    ['calibrated', status({ calibrated: true, outcomes: 70 }), [curve], 'Calibrated on your last 64 reviews, refit 3h ago.'],
  ])('%s', (_, s, history, text) => {
    const metrics = metricsFixture({ calibration: { bins: [], samples: 0, history } });
    expect(calibrationNote(metrics, s, NOW)).toBe(text);
  });

  it('names the active model with its holdout score, or says it is untrained', () => {
    const old = { id: 'm1', trainedAt: NOW - 72 * 60 * MIN, examples: 30, holdoutAccuracy: 0.5, active: false };
    const current = { id: 'm2', trainedAt: NOW - 2 * MIN, examples: 1, holdoutAccuracy: 0.836, active: true };
    expect(modelLine('Category model', [current, old], NOW)).toBe('Category model: 1 example · 84% on the holdout · trained 2m ago');
    expect(modelLine('Project model', [{ ...current, holdoutAccuracy: undefined, examples: 12 }], NOW)).toBe(
      'Project model: 12 examples · trained 2m ago',
    );
    expect(modelLine('Project model', [old], NOW)).toBe('Project model: not trained yet');
  });
});
