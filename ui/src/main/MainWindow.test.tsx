import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installMatchMedia, installMockBridge } from '../test/mockBridge';
import { MainWindow } from './MainWindow';
import { StatusPill, statusPill } from './StatusPill';
import { IDLE_BREAK_STATE } from '../foundation/hooks';
import { makeBreak } from '../test/fixtures';

const ctrl = (key: string, extra: Partial<KeyboardEventInit> = {}) => fireEvent.keyDown(window, { key, ctrlKey: true, ...extra });

// The window keeps its route in the address; every test starts from a bare one.
beforeEach(() => window.history.replaceState(null, '', '/'));

describe('main window', () => {
  it('shows "Nothing to undo" and sends one request while holding the keys', async () => {
    let answer!: (label: string | null) => void;
    const bridge = installMockBridge({ undo: () => new Promise((r) => (answer = r)) });
    render(<MainWindow />);
    ctrl('z');
    ctrl('z');
    ctrl('z');
    expect(bridge.calls('undo')).toEqual([{ redo: false }]);
    await act(async () => answer(null));
    expect(await screen.findByTestId('toast')).toHaveTextContent('Nothing to undo');
  });

  it.each([
    [false, 'Edit', 'Undid edit'],
    [true, 'Split', 'Redid split'],
    [true, null, 'Nothing to redo'],
  ])('redo %s answering %s shows %s', async (shift, label, text) => {
    const bridge = installMockBridge({ undo: () => label });
    render(<MainWindow />);
    ctrl(shift ? 'Z' : 'z', { shiftKey: shift });
    expect(await screen.findByTestId('toast')).toHaveTextContent(text);
    expect(bridge.calls('undo')).toEqual([{ redo: shift }]);
  });

  it('does not undo from a text field and shows a failure until the next success', async () => {
    let fail = true;
    const bridge = installMockBridge({
      undo: () => {
        if (fail) throw 'These entries have changed since; undo/redo cannot safely overwrite them.';
        return 'Edit';
      },
    });
    render(
      <>
        <input aria-label="field" />
        <MainWindow />
      </>,
    );
    fireEvent.keyDown(screen.getByLabelText('field'), { key: 'z', ctrlKey: true });
    expect(bridge.calls('undo')).toEqual([]);
    ctrl('z');
    // By its text: the screen behind (the calendar) may show an alert of its own.
    const failure = /These entries have changed since/;
    expect((await screen.findByText(failure)).closest('[role=alert]')).not.toBeNull();
    fail = false;
    ctrl('z');
    await waitFor(() => expect(screen.queryByText(failure)).toBeNull());
  });

  it.each([
    ['narrow window, no choice', 900, null, 'true'],
    ['wide window, no choice', 1280, null, 'false'],
    ['narrow window, chose expanded', 900, '0', 'false'],
    ['wide window, chose collapsed', 1280, '1', 'true'],
  ])('sidebar: %s', (_name, width, stored, collapsed) => {
    installMatchMedia({ width, light: false });
    if (stored) localStorage.setItem('hourlark.sidebarCollapsed', stored);
    installMockBridge();
    render(<MainWindow />);
    expect(screen.getByRole('navigation', { name: 'Screens' })).toHaveAttribute('data-collapsed', collapsed);
  });

  it('stores the sidebar choice', () => {
    installMatchMedia({ width: 1280, light: false });
    installMockBridge();
    render(<MainWindow />);
    fireEvent.click(screen.getByRole('button', { name: 'Collapse sidebar' }));
    expect(localStorage.getItem('hourlark.sidebarCollapsed')).toBe('1');
    expect(screen.getByRole('navigation', { name: 'Screens' })).toHaveAttribute('data-collapsed', 'true');
  });

  it('routes program events and Ctrl+comma, with back and forward', async () => {
    const bridge = installMockBridge();
    render(<MainWindow />);
    const main = () => document.querySelector('main')!.getAttribute('data-route');
    expect(main()).toBe('calendar');
    bridge.emit('open-break-settings');
    expect(main()).toBe('settings');
    bridge.emit('open-timer', 't7');
    expect(main()).toBe('timers');
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(main()).toBe('settings');
    fireEvent.click(screen.getByRole('button', { name: 'Apps' }));
    ctrl(',');
    expect(main()).toBe('settings');
    expect(screen.getByRole('button', { name: 'Forward' })).toBeDisabled();
  });

  it("counts today's pending entries and follows the capture state", async () => {
    const bridge = installMockBridge({
      list_time_entries: () => [{ status: 'pending' }, { status: 'approved' }, { status: 'pending' }],
      activity_snapshot: () => ({ captureEnabled: true, trackingActive: true, current: { app: 'Editor' } }),
      set_capture_enabled: () => ({ captureEnabled: false }),
    });
    render(<MainWindow />);
    expect(await screen.findByText('2')).toBeInTheDocument();
    expect(await screen.findByRole('status', { name: 'Tracking · Editor' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Pause tracking' }));
    await waitFor(() => expect(bridge.calls('set_capture_enabled')).toEqual([{ enabled: false }]));
    expect(await screen.findByRole('status', { name: 'Outside tracking hours' })).toBeInTheDocument();
    bridge.emit('activity-tick', { captureEnabled: false, trackingActive: false, current: null });
    expect(screen.getByRole('status', { name: 'Tracking paused' })).toBeInTheDocument();
  });
});

describe('title bar', () => {
  it('keeps the route in the address, so a page reloaded in place comes back to it', async () => {
    installMockBridge({});
    const first = render(<MainWindow />);
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    fireEvent.keyDown(window, { key: ',', ctrlKey: true });
    await waitFor(() => expect(document.querySelector('main')?.dataset.route).toBe('settings'));
    first.unmount();
    // The shell reloaded the page after its web process stopped: the page says so, once.
    installMockBridge({ page_restored: () => true });
    render(<MainWindow />);
    expect(document.querySelector('main')?.dataset.route).toBe('settings');
    expect(await screen.findByTestId('toast')).toHaveTextContent("The window's page stopped and was reloaded");
  });

  it('is the window title bar where the shell leaves it to the page: buttons where the desktop puts them, press to move, double press to maximize', async () => {
    const bridge = installMockBridge({
      window_frame: () => ({ pageTitleBar: true, layout: 'close:minimize,maximize', maximized: false }),
      start_window_drag: () => null,
      toggle_maximize: () => null,
      close_window: () => null,
    });
    render(<MainWindow />);
    const bar = screen.getByTestId('title-bar');
    const close = await screen.findByRole('button', { name: 'Close' });
    const buttons = Array.from(bar.querySelectorAll('button')).map((b) => b.getAttribute('aria-label'));
    expect(buttons[0]).toBe('Close');
    expect(buttons.slice(-2)).toEqual(['Minimize', 'Maximize']);
    fireEvent.click(close);
    fireEvent.mouseDown(bar, { button: 0, detail: 1 });
    fireEvent.mouseDown(bar, { button: 0, detail: 2 });
    fireEvent.mouseDown(screen.getByRole('button', { name: 'Back' }), { button: 0, detail: 1 });
    fireEvent.mouseDown(bar, { button: 2, detail: 1 });
    await waitFor(() => expect(bridge.calls('close_window')).toHaveLength(1));
    expect(bridge.calls('start_window_drag')).toHaveLength(1);
    expect(bridge.calls('toggle_maximize')).toHaveLength(1);
  });

  it('stays a plain bar where the window manager draws the title bar', async () => {
    const bridge = installMockBridge({ window_frame: () => ({ pageTitleBar: false, layout: 'menu:close', maximized: false }) });
    render(<MainWindow />);
    await waitFor(() => expect(bridge.calls('window_frame')).toHaveLength(1));
    fireEvent.mouseDown(screen.getByTestId('title-bar'), { button: 0, detail: 1 });
    expect(screen.queryByRole('button', { name: 'Close' })).toBeNull();
    expect(bridge.calls('start_window_drag')).toEqual([]);
  });
});

describe('status pill', () => {
  const tracking = { captureEnabled: true, trackingActive: true, currentApp: 'Editor' };
  const onBreak = (startedAt: number) => ({
    ...IDLE_BREAK_STATE,
    phase: 'onBreak' as const,
    current: makeBreak({ label: 'Lunch', startedAt, plannedMs: 600_000 }),
  });
  it.each([
    ['a running break counts down', tracking, onBreak(0), 1000, 'On lunch · 9:59'],
    ['an overrun break is over', tracking, onBreak(0), 600_000, 'Lunch is over'],
    ['tracking without an app', { ...tracking, currentApp: null }, IDLE_BREAK_STATE, 0, 'Tracking active'],
    ['outside hours', { ...tracking, trackingActive: false }, IDLE_BREAK_STATE, 0, 'Outside tracking hours'],
    ['paused', { captureEnabled: false, trackingActive: false, currentApp: null }, IDLE_BREAK_STATE, 0, 'Tracking paused'],
    [
      'capture that cannot read says so, not "Tracking"',
      { ...tracking, problem: 'capture unavailable: no desktop display was found' },
      IDLE_BREAK_STATE,
      0,
      'Capture unavailable: no desktop display was found',
    ],
    [
      'a full disk outranks the app in front',
      { ...tracking, problem: 'not recording: the disk is full' },
      IDLE_BREAK_STATE,
      0,
      'Not recording: the disk is full',
    ],
    ['a running break still comes first', { ...tracking, problem: 'not recording: the disk is full' }, onBreak(0), 1000, 'On lunch · 9:59'],
  ])('%s', (_name, t, b, now, text) => {
    expect(statusPill(t, b, now).text).toBe(text);
  });

  it('keeps no clock while no break runs, though one is due, and counts a running break down every second', () => {
    vi.useFakeTimers({ now: 1_000 });
    try {
      const due = {
        ...IDLE_BREAK_STATE,
        phase: 'working',
        next: { label: 'Lunch', dueAt: 3_000_000 },
      } as unknown as typeof IDLE_BREAK_STATE;
      const pill = (b: typeof IDLE_BREAK_STATE) => (
        <StatusPill tracking={tracking} breaks={b} collapsed={false} onToggle={() => undefined} />
      );
      const { rerender } = render(pill(due));
      expect(screen.getByRole('status')).toHaveAccessibleName('Tracking · Editor');
      expect(vi.getTimerCount()).toBe(0);

      rerender(pill(onBreak(1_000) as unknown as typeof IDLE_BREAK_STATE));
      expect(screen.getByRole('status')).toHaveAccessibleName('On lunch · 10:00');
      act(() => vi.advanceTimersByTime(2_000));
      expect(screen.getByRole('status')).toHaveAccessibleName('On lunch · 9:58');

      rerender(pill(due));
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });
});

vi.mock('../settings/SettingsScreen', () => ({ SettingsScreen: () => <div>settings</div> }));
