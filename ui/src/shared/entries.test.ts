import { describe, expect, it } from 'vitest';
import type { Segment, TimeEntry } from '../foundation/types';
import { makeEntry as entry } from '../test/fixtures';
import { confidenceTier, entryConfidence, entryStatus, suggestedSplitPoint, TIER_WORDS } from './entries';

describe('entry status', () => {
  it.each([
    ['approved whatever its confidence', { status: 'approved', ai: { categoryConfidence: 0.1 } }, 'approved'],
    ['stored processing', { status: 'processing' }, 'processing'],
    ['queued job', { ai: { state: 'queued' } }, 'processing'],
    ['running job', { ai: { state: 'running', categoryConfidence: 0.9 } }, 'processing'],
    ['building', { status: 'building' }, 'building'],
    ['failed job without confidence', { ai: { state: 'failed' } }, 'failed'],
    ['failed job with confidence', { ai: { state: 'failed', categoryConfidence: 0.9 } }, 'pending'],
    ['no category', { categoryId: null }, 'needsYou'],
    ['category 0.9, project 0.5', { ai: { categoryConfidence: 0.9, projectConfidence: 0.5 } }, 'needsYou'],
    ['confident', { ai: { categoryConfidence: 0.9, projectConfidence: 0.7 } }, 'pending'],
    ['no suggestion at all', {}, 'pending'],
  ] as const)('%s', (_name, fields, status) => {
    expect(entryStatus(entry(fields as Partial<TimeEntry>))).toBe(status);
  });

  it.each([
    [0.85, 'high', 'High'],
    [0.849, 'medium', 'Medium'],
    [0.6, 'medium', 'Medium'],
    [0.59, 'low', 'Needs you'],
  ] as const)('confidence %f is %s (%s)', (c, tier, word) => {
    expect(confidenceTier(c)).toBe(tier);
    expect(TIER_WORDS[confidenceTier(c)]).toBe(word);
  });

  it('takes the lower confidence of those present', () => {
    expect(entryConfidence(entry({ ai: { projectConfidence: 0.7 } }))).toBe(0.7);
    expect(entryConfidence(entry({ ai: { categoryConfidence: 0.4, projectConfidence: 0.7 } }))).toBe(0.4);
    expect(entryConfidence(entry({}))).toBeNull();
  });
});

describe('split point', () => {
  const seg = (app: string, startedAt: number) => ({ app, startedAt }) as Segment;
  it.each([
    ['app change nearest the middle', [seg('a', 0), seg('b', 300), seg('a', 600), seg('c', 900)], 600],
    ['the first on a tie', [seg('a', 0), seg('b', 400), seg('c', 600)], 400],
    ['same app is no change', [seg('a', 0), seg('a', 480)], 500],
    ['changes outside the entry do not count', [seg('a', -100), seg('b', 0), seg('a', 1000)], 500],
  ])('%s', (_name, segments, point) => {
    expect(suggestedSplitPoint(entry({ startedAt: 0, endedAt: 1000 }), segments, 0)).toBe(point);
  });
});
