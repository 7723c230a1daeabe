import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { makeBreak } from '../test/fixtures';
import { DEFAULT_SETTINGS } from '../foundation/defaults';
import { IDLE_BREAK_STATE } from '../foundation/hooks';
import type { BreakState } from '../foundation/types';
import { installMockBridge } from '../test/mockBridge';
import { interval, lunch } from './fixtures';
import { ReminderRoot } from './ReminderRoot';

function setup(first: BreakState, placement = 'topRight') {
  const bridge = installMockBridge(
    {
      break_state: () => first,
      get_settings: () => ({ ...structuredClone(DEFAULT_SETTINGS), notificationPlacement: placement }),
      resize_reminder_panel: () => null,
      snooze_break: () => first,
      pause_break_reminders: () => first,
      start_break: () => first,
    },
    'reminder',
  );
  render(<ReminderRoot />);
  return bridge;
}

describe('reminder panel', () => {
  it('offers an interval reminder its choices, then a scheduled one its own', async () => {
    const bridge = setup({ ...IDLE_BREAK_STATE, phase: 'due', reminder: interval });
    expect(await screen.findByText('Time for a 5-minute break')).toBeInTheDocument();
    for (const name of ['Start', 'Snooze 5 min', 'Skip']) expect(screen.getByRole('button', { name })).toBeInTheDocument();
    expect(bridge.calls('resize_reminder_panel')).toHaveLength(1);

    fireEvent.click(screen.getByRole('button', { name: 'Choose snooze length' }));
    expect(screen.getByRole('button', { name: 'Choose snooze length' })).toHaveAttribute('aria-expanded', 'true');
    await act(async () => fireEvent.click(screen.getByRole('menuitem', { name: 'Snooze 10 min' })));
    expect(bridge.calls('snooze_break')).toEqual([{ minutes: 10 }]);
    expect(screen.queryByRole('menu')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'More options' }));
    await act(async () => fireEvent.click(screen.getByRole('menuitem', { name: 'Pause reminders until tomorrow' })));
    const midnight = new Date();
    midnight.setHours(24, 0, 0, 0);
    expect(bridge.calls('pause_break_reminders')).toEqual([{ until: midnight.getTime() }]);

    bridge.emit('break-state-changed', { ...IDLE_BREAK_STATE, phase: 'due', reminder: lunch });
    for (const name of ['Start lunch', 'In 15 min', 'Skip today']) expect(screen.getByRole('button', { name })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'In 15 min' }));
    expect(bridge.calls('snooze_break')[1]).toEqual({ minutes: 15 });
  });

  it('starts every new break expanded and draws nothing when idle', async () => {
    const tile = (id: string): BreakState => ({
      ...IDLE_BREAK_STATE,
      phase: 'onBreak',
      current: makeBreak({ id, source: 'interval', startedAt: Date.now(), pausedTimers: ['Write'] }),
    });
    const bridge = setup(tile('b1'));
    expect(await screen.findByText('Paused: Write')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Collapse break tile' }));
    expect(screen.queryByText('Paused: Write')).toBeNull();
    bridge.emit('break-state-changed', tile('b2'));
    expect(screen.getByRole('button', { name: 'Collapse break tile' })).toBeInTheDocument();

    const before = bridge.calls('resize_reminder_panel').length;
    bridge.emit('break-state-changed', IDLE_BREAK_STATE);
    expect(screen.getByTestId('reminder-page')).toBeEmptyDOMElement();
    expect(bridge.calls('resize_reminder_panel')).toHaveLength(before);
  });
});
