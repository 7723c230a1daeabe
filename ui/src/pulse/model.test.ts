import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS } from '../foundation/defaults';
import type { ActivityTick, BreakState, Category, Segment, Timer } from '../foundation/types';
import { IDLE_BREAK_STATE } from '../foundation/hooks';
import { breakLine, listedTimers, liveLine, startsText, todayTotals } from './model';
import { makeBreak, makeCategory, makeEntry, makeProject } from '../test/fixtures';

const MIN = 60_000;
const now = new Date(2026, 11, 17, 10, 0).getTime(); // a Thursday
const segment = { app: 'Editor', title: 'main.cpp' } as Segment;
const snap = (fields: Partial<ActivityTick>): ActivityTick => ({
  current: null,
  trackedMs: 0,
  focusMs: 0,
  breakMs: 0,
  unreviewed: 0,
  idleMs: 0,
  idleThresholdMs: 300_000,
  captureEnabled: true,
  inTrackingHours: false,
  trackingActive: false,
  captureSource: null,
  captureProblem: null,
  ...fields,
});
const catalog = {
  categories: new Map<string, Category>([['c1', makeCategory({ id: 'c1', name: 'Coding', color: '#123456' })]]),
  projects: new Map([['p1', makeProject({ id: 'p1', name: 'Site' })]]),
};
const hours = { ...DEFAULT_SETTINGS.trackingHours, enabled: true, perDay: false, defaultStart: '09:00', defaultEnd: '17:00' };

describe('live status', () => {
  const running = makeEntry({ status: 'building', startedAt: now - 30 * MIN, endedAt: now, projectId: 'p1' });
  it.each([
    ['nothing yet', null, undefined, 'Checking capture…', null, null],
    [
      'idle at exactly the threshold',
      snap({ trackingActive: true, idleMs: 5 * MIN, idleThresholdMs: 5 * MIN }),
      undefined,
      'Idle 5m · not counting',
      "Counting resumes when you're back",
      'pause',
    ],
    [
      'tracking with a running entry',
      snap({ trackingActive: true, current: segment }),
      running,
      'Tracking · Editor',
      `Site · since ${new Date(now - 30 * MIN).toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' })}`,
      'pause',
    ],
    [
      'tracking shows the title without an entry',
      snap({ trackingActive: true, current: segment }),
      undefined,
      'Tracking · Editor',
      'main.cpp',
      'pause',
    ],
    [
      'paused',
      snap({ captureEnabled: false, trackingActive: false }),
      undefined,
      'Tracking paused',
      'Nothing is recorded until you resume',
      'resume',
    ],
    [
      'outside hours',
      snap({ captureEnabled: true, trackingActive: false }),
      undefined,
      'Outside tracking hours',
      'Starts tomorrow at 9:00 AM',
      'resume',
    ],
    [
      'no source reads the desktop',
      snap({
        trackingActive: true,
        current: segment,
        captureProblem: 'capture unavailable: GNOME Shell does not give the focused window to other programs',
      }),
      running,
      'Capture unavailable',
      'GNOME Shell does not give the focused window to other programs.',
      'pause',
    ],
    [
      'a full disk',
      snap({ trackingActive: true, current: segment, captureProblem: 'not recording: the disk is full' }),
      undefined,
      'Not recording: the disk is full',
      'Nothing is recorded until this is solved; Hourlark keeps trying.',
      'pause',
    ],
    [
      'recording again once the problem clears',
      snap({ trackingActive: true, current: segment, captureProblem: null }),
      undefined,
      'Tracking · Editor',
      'main.cpp',
      'pause',
    ],
  ] as const)('%s', (_, live, entry, text, detail, button) => {
    const line = liveLine(live, entry, catalog, hours, now);
    expect([line.text, line.detail, line.button]).toEqual([text, detail, button]);
  });

  it('names the day of a later start', () => {
    expect(startsText(new Date(2026, 11, 17, 11, 0), now)).toBe('at 11:00 AM');
    expect(startsText(new Date(2026, 11, 21, 9, 0), now)).toBe('Mon at 9:00 AM');
  });
});

describe('today against the target', () => {
  const entries = [
    makeEntry({ id: 'a', startedAt: 0, endedAt: 60 * MIN, categoryId: 'c1' }),
    makeEntry({ id: 'b', startedAt: 0, endedAt: 30 * MIN, categoryId: null }),
    makeEntry({ id: 'c', startedAt: 0, endedAt: 30 * MIN, categoryId: 'gone' }),
  ];
  it('sums per category, counts work and the share of the target', () => {
    const t = todayTotals(entries, catalog.categories, 4 * 60 * MIN, now);
    expect(t.workedMs).toBe(120 * MIN);
    expect(t.percent).toBe(50);
    expect(t.slices.map((s) => [s.label, s.ms])).toEqual([
      ['Coding', 60 * MIN],
      ['Uncategorized', 30 * MIN],
      ['Uncategorized', 30 * MIN],
    ]);
  });
  it('leaves out categories that are not work, and a target of 0 gives 0%', () => {
    const rest = new Map(catalog.categories).set('c1', makeCategory({ id: 'c1', name: 'Coding', countsAsWork: false }));
    expect(todayTotals(entries, rest, 0, now)).toMatchObject({ workedMs: 60 * MIN, percent: 0, remainingMs: -60 * MIN });
  });
});

describe('break line', () => {
  const state = (fields: Partial<BreakState>): BreakState => ({ ...IDLE_BREAK_STATE, ...fields });
  const onBreak = makeBreak({ id: 'b', label: 'Break', startedAt: now - MIN, plannedMs: 5 * MIN });
  it.each([
    ['a running break counts down', state({ phase: 'onBreak', current: onBreak }), 'On break · 4:00 left'],
    ['an overrun break', state({ phase: 'over', current: { ...onBreak, startedAt: now - 6 * MIN } }), 'Break is over'],
    ['paused reminders', state({ pausedUntil: new Date(2026, 11, 17, 11, 0).getTime() }), 'Reminders paused until 11:00 AM'],
    ['the next interval break', state({ next: { at: now + 25 * MIN, source: 'interval', label: 'Break' } }), 'Next break in 25m'],
    ['the next scheduled break', state({ next: { at: now + 90 * MIN, source: 'scheduled', label: 'Lunch' } }), 'Lunch in 1h 30m'],
    ['nothing planned', state({}), 'Break reminders are off'],
  ])('%s', (_, s, text) => expect(breakLine(s, now).text).toBe(text));
});

it('lists running stopwatches first and counts the rest', () => {
  const t = (id: string, running: boolean): Timer => ({ id, label: id, accumulatedMs: 0, startedAt: running ? 1 : null, createdAt: 0 });
  const { shown, more } = listedTimers([t('a', false), t('b', false), t('c', true), t('d', false)]);
  expect(shown.map((x) => x.id)).toEqual(['c', 'a', 'b']);
  expect(more).toBe(1);
});
