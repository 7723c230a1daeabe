import { describe, expect, it } from 'vitest';
import { IDLE_BREAK_STATE } from '../foundation/hooks';
import type { BreakState } from '../foundation/types';
import { makeBreak } from '../test/fixtures';
import { interval, lunch } from './fixtures';
import { cardFor, reminderButtons, reminderTitle, welcomeText, workedText } from './model';

const MIN = 60_000;
const state = (fields: Partial<BreakState>): BreakState => ({ ...IDLE_BREAK_STATE, ...fields });
const running = makeBreak({ id: 'b1', label: 'Break', startedAt: 0, plannedMs: 5 * MIN });

describe('the card for a break state', () => {
  it.each([
    ['idle draws nothing', state({}), null],
    ['idle with a stopwatch reminder', state({ stopwatch: { id: 't', label: 'Write', startedAt: 0 } }), 'stopwatch'],
    ['a due reminder', state({ phase: 'due', reminder: interval }), 'reminder'],
    ['due without its reminder draws nothing', state({ phase: 'due' }), null],
    ['a nudge', state({ phase: 'nudge', reminder: interval }), 'nudge'],
    ['a running break, also once over', state({ phase: 'over', current: running }), 'tile'],
    ['a finished break', state({ phase: 'over', current: { ...running, endedAt: 20_000 } }), 'welcome'],
  ])('%s', (_, s, kind) => expect(cardFor(s)?.kind ?? null).toBe(kind));
});

describe('reminder texts', () => {
  it.each([
    ['interval', interval, 'Time for a 5-minute break', "You've worked 50 min straight.", ['Start', 'Snooze 5 min', 'Skip']],
    ['scheduled', lunch, 'Lunch · 30 minute', null, ['Start lunch', 'In 15 min', 'Skip today']],
    [
      '90 minutes',
      { ...interval, plannedMs: 90 * MIN },
      'Time for a 1h 30m break',
      "You've worked 50 min straight.",
      ['Start', 'Snooze 5 min', 'Skip'],
    ],
    [
      'after the third snooze',
      { ...interval, canSnooze: false, snoozes: 3 },
      'Time for a 5-minute break',
      "You've worked 50 min straight.",
      ['Start', null, 'Skip'],
    ],
  ] as const)('%s', (_, r, title, worked, [start, snooze, skip]) => {
    expect(reminderTitle(r)).toBe(title);
    expect(workedText(r)).toBe(worked);
    expect(reminderButtons(r)).toMatchObject({ start, snooze, skip });
  });

  it('rounds a short break up to one minute', () => {
    expect(welcomeText({ ...running, endedAt: 20_000 })).toBe('Welcome back · 1m break');
    expect(welcomeText({ ...running, endedAt: 7 * MIN + 40_000 })).toBe('Welcome back · 8m break');
  });
});
