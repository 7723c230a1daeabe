import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { bucketOf } from '../shared/dates';
import { installMockBridge } from '../test/mockBridge';
import { makeEntry } from '../test/fixtures';
import { resetStopwatchCache } from '../timers/useStopwatches';
import { PulseRoot } from './PulseRoot';

describe('pulse panel', () => {
  it('loads the working day, reports its height, and answers Escape and Ctrl+O', async () => {
    resetStopwatchCache();
    const start = bucketOf(Date.now()).getTime();
    const bridge = installMockBridge(
      {
        list_categories: () => [],
        list_projects: () => [],
        list_clients: () => [],
        list_timers: () => [{ id: 't1', label: 'Write', accumulatedMs: 3_600_000, startedAt: null, createdAt: 0 }],
        list_time_entries: () => [makeEntry({ startedAt: start, endedAt: start + 60_000, status: 'pending' })],
        activity_snapshot: () => ({ current: null, captureEnabled: false, trackingActive: false }),
        hide_pulse_panel: () => null,
        open_main_window: () => null,
        resize_pulse_panel: () => null,
        set_capture_enabled: () => null,
      },
      'pulse',
    );
    render(<PulseRoot />);
    expect(await screen.findByText('Tracking paused')).toBeInTheDocument();
    expect(await screen.findByText('1:00:00')).toBeInTheDocument();
    expect(bridge.calls('list_time_entries')[0]).toEqual({ startMs: start, endMs: start + 86_400_000 - 1 });
    await screen.findByText('1 to review →');
    expect(bridge.calls('resize_pulse_panel')).toHaveLength(1);

    fireEvent.click(screen.getByRole('button', { name: 'Resume tracking' }));
    expect(bridge.calls('set_capture_enabled')).toEqual([{ enabled: true }]);

    await act(async () => fireEvent.keyDown(window, { key: 'Escape' }));
    expect(bridge.calls('hide_pulse_panel')).toHaveLength(1);
    await act(async () => fireEvent.keyDown(window, { key: 'o', ctrlKey: true }));
    expect(bridge.calls('open_main_window')).toEqual([{ review: false, timerId: null }]);
    fireEvent.click(screen.getByRole('button', { name: 'Show Write in Stopwatches' }));
    expect(bridge.calls('open_main_window')[1]).toEqual({ review: false, timerId: 't1' });

    bridge.emit('activity-tick', { current: { app: 'Editor', title: '' }, captureEnabled: true, trackingActive: true });
    expect(screen.getByText('Tracking · Editor')).toBeInTheDocument();
  });
});
