import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Timer } from '../foundation/types';
import { installMockBridge } from '../test/mockBridge';
import { elapsedMs, stopwatchClock } from './clock';
import { StopwatchesScreen } from './StopwatchesScreen';
import { resetStopwatchCache } from './useStopwatches';

const timer = (id: string, label: string, accumulatedMs: number, startedAt: number | null = null): Timer => ({
  id,
  label,
  accumulatedMs,
  startedAt,
  createdAt: 0,
});

beforeEach(() => resetStopwatchCache());

describe('stopwatch clock', () => {
  it.each([
    [0, '00:00'],
    [-5_000, '00:00'],
    [59_999, '00:59'],
    [3_599_900, '59:59'],
    [3_600_000, '1:00:00'],
    [36_061_000, '10:01:01'],
  ])('%i ms reads %s', (ms, text) => expect(stopwatchClock(ms)).toBe(text));

  it.each([
    ['paused', timer('t1', 'a', 5_000), 99_000, 5_000],
    ['running', timer('t1', 'a', 5_000, 10_000), 12_500, 7_500],
    ['running with the clock behind', timer('t1', 'a', 5_000, 10_000), 9_000, 5_000],
  ])('elapsed time of a %s stopwatch', (_, t, now, ms) => expect(elapsedMs(t, now)).toBe(ms));
});

describe('stopwatch screen', () => {
  it.each([
    ['', true],
    ['   ', true],
    [' Review ', false],
  ])('"New tracker" for the name %j is disabled: %s', async (name, disabled) => {
    const bridge = installMockBridge({ list_timers: () => [], create_timer: (a) => [timer('t1', a.label as string, 0)] });
    render(<StopwatchesScreen />);
    await screen.findByText('No stopwatches yet');
    fireEvent.change(screen.getByLabelText('New tracker name'), { target: { value: name } });
    const button = screen.getByRole('button', { name: 'New tracker' });
    expect(button).toHaveProperty('disabled', disabled);
    fireEvent.submit(button.closest('form')!);
    expect(bridge.calls('create_timer')).toEqual(disabled ? [] : [{ label: 'Review' }]);
    if (!disabled) expect(await screen.findByRole('region', { name: 'Stopwatch Review' })).toBeTruthy();
  });

  it('shows each card time and the total, and follows "timers-changed"', async () => {
    const bridge = installMockBridge({ list_timers: () => [timer('t1', 'Design', 3_600_000)] });
    render(<StopwatchesScreen />);
    const card = await screen.findByRole('region', { name: 'Stopwatch Design' });
    expect(within(card).getByTestId('stopwatch-time')).toHaveTextContent('1:00:00');
    expect(screen.getByText('1:00:00 total')).toBeTruthy();
    bridge.emit('timers-changed', [timer('t1', 'Design', 61_000), timer('t2', 'Mail', 3_599_900)]);
    expect(within(screen.getByRole('region', { name: 'Stopwatch Mail' })).getByTestId('stopwatch-time')).toHaveTextContent('59:59');
    expect(screen.getByText('1:01:00 total')).toBeTruthy();
  });

  it('pauses a running stopwatch, renames only to a new non-blank name and shows a failure', async () => {
    const bridge = installMockBridge({
      list_timers: () => [timer('t1', 'Design', 0, Date.now())],
      pause_timer: () => {
        throw 'Stopwatch not found';
      },
      rename_timer: (a) => [timer('t1', a.label as string, 0)],
    });
    render(<StopwatchesScreen />);
    await screen.findByRole('region', { name: 'Stopwatch Design' });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Pause tracking' })));
    expect(bridge.calls('pause_timer')).toEqual([{ id: 't1' }]);
    expect(screen.getByRole('alert')).toHaveTextContent('Stopwatch not found');
    for (const text of ['   ', 'Design', ' Docs ']) {
      fireEvent.click(screen.getByRole('button', { name: 'Rename tracker' }));
      const field = screen.getByLabelText('Tracker name');
      fireEvent.change(field, { target: { value: text } });
      await act(async () => fireEvent.keyDown(field, { key: 'Enter' }));
    }
    expect(bridge.calls('rename_timer')).toEqual([{ id: 't1', label: 'Docs' }]);
    expect(await screen.findByRole('region', { name: 'Stopwatch Docs' })).toBeTruthy();
  });
});
