import { describe, expect, it } from 'vitest';
import type { Category, Project } from '../foundation/types';
import { makeAiStatus, makeCategory, makeEntry, makeProject } from '../test/fixtures';
import {
  aiBannerReason,
  eventKindLabel,
  fieldOptions,
  fieldPatchValue,
  fieldSuggestion,
  mergeCandidates,
  mergeKeyTarget,
  splitAllowed,
  splitTime,
} from './model';
import type { EntryDetail, Suggestion } from './types';

const categories: Category[] = [
  makeCategory({ id: 'a', name: 'Admin' }),
  makeCategory({ id: 'b', name: 'Build', archived: true }),
  makeCategory({ id: 'c', name: 'Code' }),
  makeCategory({ id: 'd', name: 'Design' }),
];
const projects: Project[] = [makeProject({ id: 'p1', name: 'Site' }), makeProject({ id: 'p2', name: 'Old', status: 'archived' })];
const suggestion = (fields: Partial<Suggestion>): Suggestion => ({
  id: 's',
  entryId: 'e1',
  field: 'category',
  confidence: 0.9,
  rationale: '',
  signals: [],
  alternatives: [],
  engine: 'fallback',
  createdAt: 1,
  ...fields,
});
const detail = (suggestions: Suggestion[]): EntryDetail => ({
  entry: makeEntry({}),
  segments: [],
  apps: [],
  titles: [],
  events: [],
  suggestions,
});

describe('field suggestions and options', () => {
  it('shows the newest suggestion of the field, or "rejected" when the user turned it down', () => {
    const older = suggestion({ id: 'old', valueId: 'a', createdAt: 1 });
    const newer = suggestion({ id: 'new', valueId: 'c', createdAt: 2 });
    const project = suggestion({ id: 'p', field: 'project', createdAt: 9 });
    expect(fieldSuggestion(detail([newer, older, project]), 'category')).toEqual({ kind: 'suggested', suggestion: newer });
    expect(fieldSuggestion(detail([older, { ...newer, outcome: 'rejected' }]), 'category')).toEqual({ kind: 'rejected' });
    expect(fieldSuggestion(detail([project]), 'category')).toEqual({ kind: 'none' });
  });

  it('puts the suggestion, then its alternatives once, then the rest; archived and unknown values are skipped', () => {
    const s = suggestion({
      valueId: 'd',
      confidence: 0.7,
      alternatives: [
        { valueId: 'b', confidence: 0.2 },
        { valueId: 'gone', confidence: 0.1 },
        { valueId: 'c', confidence: 0.05 },
        { valueId: 'd', confidence: 0.7 },
      ],
    });
    const options = fieldOptions('category', { categories, projects }, s);
    expect(options.map((o) => [o.valueId, o.confidence])).toEqual([
      ['d', 0.7],
      ['c', 0.05],
      ['a', undefined],
    ]);
    expect(fieldOptions('project', { categories, projects }, null).map((o) => o.valueId)).toEqual(['p1']);
  });

  it.each([
    ['a new value', 'a', 'c', 'c'],
    ['the current value clears', 'a', 'a', ''],
    ['no value clears', 'a', null, ''],
  ])('%s', (_, current, chosen, sent) => {
    expect(fieldPatchValue(current, chosen)).toBe(sent);
  });
});

describe('merge neighbours', () => {
  const mine = makeEntry({ id: 'm', startedAt: 100, endedAt: 200 });
  const before = makeEntry({ id: 'b', startedAt: 50, endedAt: 100, status: 'approved' });
  const after = makeEntry({ id: 'a', startedAt: 200, endedAt: 300 });
  const gap = makeEntry({ id: 'g', startedAt: 301, endedAt: 400 });

  it('finds the entries touching each end and merges with the later one when the earlier is approved', () => {
    const c = mergeCandidates([before, mine, after, gap], mine);
    expect([c.earlier?.id, c.later?.id]).toEqual(['b', 'a']);
    expect(mergeKeyTarget(c)?.id).toBe('a');
    expect(mergeKeyTarget(mergeCandidates([before, mine], mine))).toBeUndefined();
  });
});

describe('split limits', () => {
  const start = new Date(2026, 2, 10, 22, 0).getTime();
  const end = new Date(2026, 2, 11, 1, 0).getTime();
  it.each([
    ['inside', '23:30', new Date(2026, 2, 10, 23, 30).getTime(), true],
    ['after midnight goes to the next day', '00:30', new Date(2026, 2, 11, 0, 30).getTime(), true],
    ['a minute after the start', '22:01', new Date(2026, 2, 10, 22, 1).getTime(), true],
    ['at the start is the next day, past the end', '22:00', new Date(2026, 2, 11, 22, 0).getTime(), false],
    ['under a minute before the end', '00:59', new Date(2026, 2, 11, 0, 59).getTime(), true],
    ['not a time', '25:00', null, false],
  ])('%s', (_, text, at, allowed) => {
    expect(splitTime(text, start)).toBe(at);
    expect(at !== null && splitAllowed(start, end, at)).toBe(allowed);
  });
  it('refuses points closer than a minute to either end', () => {
    expect(splitAllowed(0, 180_000, 59_999)).toBe(false);
    expect(splitAllowed(0, 180_000, 120_001)).toBe(false);
    expect(splitAllowed(0, 180_000, 60_000)).toBe(true);
  });
});

describe('history labels', () => {
  it.each([
    ['auto_approved', null, 'Auto-approved'],
    ['undone', '{"action":"Split"}', 'Undid split'],
    ['redone', 'not json', 'Redid change'],
    ['undone', '{}', 'Undid change'],
    ['something_new', null, 'something_new'],
  ])('%s %s', (kind, payload, label) => {
    expect(eventKindLabel({ kind, payload })).toBe(label);
  });
});

describe('AI banner', () => {
  it.each([
    ['not loaded', null, null, false],
    ['full engine', { engine: 'full', llm: 'modelNotReady' }, null, false],
    ['fallback, model downloading', { engine: 'fallback', llm: 'modelNotReady' }, null, true],
    ['dismissed for this state', { engine: 'fallback', llm: 'modelNotReady' }, 'modelNotReady', false],
    ['dismissed for another state', { engine: 'fallback', llm: 'appleIntelligenceNotEnabled' }, 'modelNotReady', true],
    ['state without a banner', { engine: 'fallback', llm: 'unsupportedOS' }, null, false],
  ])('%s', (_, status, dismissed, shown) => {
    expect(aiBannerReason(status && makeAiStatus(status), dismissed) !== null).toBe(shown);
  });
});
