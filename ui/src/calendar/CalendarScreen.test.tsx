import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SettingsProvider } from '../foundation/settings';
import type { TimeEntry } from '../foundation/types';
import { NavigationContext } from '../main/navigation';
import { ToastContext } from '../main/Toast';
import type { Route } from '../main/routes';
import type { EntryDetail } from '../review/types';
import { makeEntry } from '../test/fixtures';
import { installMockBridge } from '../test/mockBridge';
import { CalendarScreen } from './CalendarScreen';
import { LIGHT_RELOAD_MS } from './useCalendarData';

// 10 March 2026, a Tuesday, in the past of the clock the tests run at
const at = (h: number, m = 0, d = 10) => new Date(2026, 2, d, h, m).getTime();
const HOUR_PX = 60; // a view without layout: 480 px / 8 hours

const detailOf = (entry: TimeEntry): EntryDetail => ({ entry, segments: [], apps: [], titles: [], events: [], suggestions: [] });

function renderCalendar(route: Route, entries: TimeEntry[], answers: Record<string, (a: Record<string, unknown>) => unknown> = {}) {
  const store = [...entries];
  const bridge = installMockBridge({
    list_categories: () => [{ id: 'c1', name: 'Design', color: '#336699', sort: 0 }],
    list_projects: () => [],
    list_clients: () => [],
    ai_status: () => ({ engine: 'full', llm: 'available' }),
    // Fresh copies, as the program's replies are: the screen keeps what it was given.
    rebuild_time_entries: () => structuredClone(store),
    list_time_entries: () => structuredClone(store),
    list_breaks: () => [],
    get_entry_detail: (a) => detailOf(store.find((e) => e.id === a.id)!),
    create_time_entry: (a) => {
      const e = a.entry as { startedAt: number; endedAt: number; description: string };
      const created = makeEntry({ id: `new${store.length}`, categoryId: null, ...e });
      store.push(created);
      return created;
    },
    approve_time_entries: (a) => {
      for (const e of store) if ((a.ids as string[]).includes(e.id)) e.status = 'approved';
      return [];
    },
    ...answers,
  });
  const nav = { route, navigate: vi.fn(), replace: vi.fn(), revealTimerId: null };
  const toast = vi.fn();
  render(
    <SettingsProvider>
      <NavigationContext.Provider value={nav}>
        <ToastContext.Provider value={toast}>
          <CalendarScreen route={route} />
        </ToastContext.Provider>
      </NavigationContext.Provider>
    </SettingsProvider>,
  );
  return { bridge, nav, store, toast };
}

// jsdom has no pointer events: a mouse event with a pointer id stands in.
if (typeof PointerEvent === 'undefined') {
  class FakePointerEvent extends MouseEvent {
    pointerId: number;
    constructor(type: string, init: PointerEventInit = {}) {
      super(type, init);
      this.pointerId = init.pointerId ?? 0;
    }
  }
  vi.stubGlobal('PointerEvent', FakePointerEvent);
}

const yOf = (h: number, m: number) => (h - 5 + m / 60) * HOUR_PX;

function drag(lane: HTMLElement, from: number, to: number) {
  fireEvent.pointerDown(lane, { button: 0, clientY: from, pointerId: 1 });
  fireEvent.pointerMove(lane, { clientY: (from + to) / 2, pointerId: 1 });
  fireEvent.pointerUp(lane, { clientY: to, pointerId: 1 });
}

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('calendar day view', () => {
  it('draws a session snapped to five minutes in either direction and opens it for review', async () => {
    const { bridge } = renderCalendar({ name: 'calendar', scale: 'day', date: '2026-03-10' }, []);
    const lane = await screen.findByTestId('entry-lane');
    await screen.findByText('No entries recorded for this day');
    drag(lane, yOf(10, 2), yOf(10, 44));
    await waitFor(() => expect(bridge.calls('create_time_entry').length).toBe(1));
    const panel = await screen.findByTestId('review-panel');
    expect(within(panel).getByLabelText('Start time')).toHaveValue('10:00');
    expect(within(panel).getByLabelText('End time')).toHaveValue('10:45');
    drag(lane, yOf(12, 44), yOf(12, 2));
    // a short wobble creates nothing, and a drag under five minutes neither
    drag(lane, yOf(14, 0), yOf(14, 0) + 2);
    drag(lane, yOf(15, 0), yOf(15, 2));
    await waitFor(() => expect(bridge.calls('create_time_entry').length).toBe(2));
    expect(bridge.calls('create_time_entry')).toEqual([
      { entry: { startedAt: at(10), endedAt: at(10, 45), description: 'Untitled session', review: true } },
      { entry: { startedAt: at(12), endedAt: at(12, 45), description: 'Untitled session', review: true } },
    ]);
  });

  it('walks a review run with R, moves on after an accept and ends "All caught up"', async () => {
    const entries = [
      makeEntry({ id: 'a', description: 'Mail', startedAt: at(9), endedAt: at(10) }),
      makeEntry({ id: 'done', status: 'approved', startedAt: at(10), endedAt: at(11) }),
      makeEntry({ id: 'b', description: 'Spec', startedAt: at(11), endedAt: at(12) }),
    ];
    const { bridge } = renderCalendar({ name: 'calendar', scale: 'day', date: '2026-03-10' }, entries);
    await screen.findByRole('button', { name: /^Review 2 pending/ });
    fireEvent.keyDown(window, { key: 'r' });
    expect(await screen.findByText('1 of 2')).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Enter', ctrlKey: true });
    await waitFor(() => expect(bridge.calls('approve_time_entries')).toEqual([{ ids: ['a'] }]));
    bridge.emit('entries-changed');
    expect(await screen.findByText('1 of 1')).toBeInTheDocument();
    expect(screen.getByTestId('review-panel')).toHaveAttribute('data-entry-id', 'b');
    fireEvent.keyDown(window, { key: 'Enter', ctrlKey: true });
    expect(await screen.findByText('All caught up')).toBeInTheDocument();
  });

  it('deletes the selected entry with Backspace and says how to undo it', async () => {
    const entries = [makeEntry({ id: 'a', description: 'Mail', startedAt: at(9), endedAt: at(10) })];
    const { bridge, toast } = renderCalendar({ name: 'calendar', scale: 'day', date: '2026-03-10', entryId: 'a' }, entries, {
      delete_time_entry: () => null,
    });
    await screen.findByTestId('review-panel');
    fireEvent.keyDown(window, { key: 'Backspace' });
    await waitFor(() => expect(toast).toHaveBeenCalledWith('Deleted · Undo (Ctrl+Z)'));
    expect(bridge.calls('delete_time_entry')).toEqual([{ id: 'a' }]);
  });

  it('reloads lightly every 15 s while the window has the focus, and stops without it', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const focus = vi.spyOn(document, 'hasFocus').mockReturnValue(true);
    const { bridge } = renderCalendar({ name: 'calendar', scale: 'week', date: '2026-03-10' }, []);
    await screen.findByText('No entries recorded this week.');
    const loads = () => bridge.calls('list_time_entries').length;
    const before = loads();
    vi.advanceTimersByTime(LIGHT_RELOAD_MS * 2);
    await waitFor(() => expect(loads()).toBe(before + 2));
    focus.mockReturnValue(false);
    fireEvent.blur(window);
    vi.advanceTimersByTime(LIGHT_RELOAD_MS * 3);
    expect(loads()).toBe(before + 2);
  });

  it('asks for the segments of its own day only, when it opens and when it reloads', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const focus = vi.spyOn(document, 'hasFocus').mockReturnValue(true);
    const { bridge } = renderCalendar({ name: 'calendar', scale: 'day', date: '2026-03-10' }, []);
    await screen.findByText('No entries recorded for this day');
    const before = bridge.calls('activity_snapshot').length;
    vi.advanceTimersByTime(LIGHT_RELOAD_MS);
    await waitFor(() => expect(bridge.calls('activity_snapshot').length).toBe(before + 1));
    for (const args of bridge.calls('activity_snapshot')) expect(args).toEqual({ sinceMs: at(5), endMs: at(5, 0, 11) });
    focus.mockRestore();
  });
});

describe('calendar week view', () => {
  // Three days of a five-minute entry every ten minutes, 05:00 to 04:50.
  const dense = [9, 10, 11].flatMap((d) =>
    Array.from({ length: 144 }, (_, i) =>
      makeEntry({ id: `${d}-${i}`, description: `Work ${d}-${i}`, startedAt: at(5, i * 10, d), endedAt: at(5, i * 10 + 5, d) }),
    ),
  );
  const drawn = (view: HTMLElement) => [...view.querySelectorAll<HTMLElement>('button[data-entry-id]')].map((b) => b.dataset.entryId);
  const selected = (view: HTMLElement) => view.querySelector<HTMLElement>('button[aria-pressed=true]')?.dataset.entryId;

  it('draws only the blocks near the view, more after a scroll, and a block J or K walks to', async () => {
    // A 400 px view over 56 px hours opens at 08:00: the band is the view and
    // half a view above and below in whole hours, 04:00 to 19:00.
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(400);
    renderCalendar({ name: 'calendar', scale: 'week', date: '2026-03-10' }, dense);
    const view = await screen.findByTestId('week-view');
    await waitFor(() => expect(drawn(view)).toContain('9-0'));
    expect(drawn(view)).toHaveLength(3 * 84);
    expect(drawn(view)).not.toContain('9-84');

    fireEvent.keyDown(window, { key: 'k' });
    await waitFor(() => expect(selected(view)).toBe('11-143'));
    expect(view.scrollTop).toBeGreaterThan(900);
    expect(drawn(view)).toContain('11-142');
    expect(drawn(view)).not.toContain('9-0');

    fireEvent.keyDown(window, { key: 'j' });
    await waitFor(() => expect(selected(view)).toBe('9-0'));
    expect(view.scrollTop).toBe(0);
    expect(drawn(view)).toContain('9-1');

    view.scrollTop = 15 * 56;
    fireEvent.scroll(view);
    await waitFor(() => expect(drawn(view)).toContain('9-90'));
    expect(drawn(view)).toContain('9-0'); // still selected
    expect(drawn(view)).not.toContain('9-1');
  });
});

describe('calendar month view', () => {
  it('fills cells from the rollup and opens a day from its cell', async () => {
    // March 2026's grid starts on Monday 23 February: 10 March is bucket 15
    const { nav, bridge } = renderCalendar({ name: 'calendar', scale: 'month', date: '2026-03-10' }, [], {
      entry_rollup: () => [{ key: 'c1', bucket: 15, ms: 7_200_000, entries: 2, approvedMs: 0, pending: 2, billableMs: 0 }],
    });
    const cell = await screen.findByRole('button', { name: 'Tuesday, March 10: 2h, 2 to review' });
    expect(bridge.calls('entry_rollup')[0]).toMatchObject({ filter: { startMs: new Date(2026, 1, 23, 5).getTime() }, groupBy: 'category' });
    fireEvent.click(cell);
    expect(nav.replace).toHaveBeenCalledWith({ name: 'calendar', scale: 'day', date: '2026-03-10' });
  });

  it('says its days are loading, not empty, until the totals come, and shows them before the rebuild ends', async () => {
    let rebuilt: (v: TimeEntry[]) => void = () => undefined;
    let rollupCame: (v: unknown[]) => void = () => undefined;
    const { bridge } = renderCalendar({ name: 'calendar', scale: 'month', date: '2026-03-10' }, [], {
      rebuild_time_entries: () => new Promise<TimeEntry[]>((r) => (rebuilt = r)),
      entry_rollup: () => new Promise((r) => (rollupCame = r)),
    });
    expect(await screen.findByRole('button', { name: 'Tuesday, March 10: loading' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /nothing tracked/ })).toBeNull();

    rollupCame([{ key: 'c1', bucket: 15, ms: 7_200_000, entries: 2, approvedMs: 0, pending: 0, billableMs: 0 }]);
    expect(await screen.findByRole('button', { name: 'Tuesday, March 10: 2h' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Wednesday, March 11: nothing tracked' })).toBeInTheDocument();
    expect(screen.getByTestId('month-view')).toHaveAttribute('aria-busy', 'true');

    // the rebuilt month's totals
    rebuilt([]);
    await waitFor(() => expect(bridge.calls('entry_rollup')).toHaveLength(2));
    rollupCame([{ key: 'c1', bucket: 15, ms: 3_600_000, entries: 1, approvedMs: 0, pending: 0, billableMs: 0 }]);
    await waitFor(() => expect(screen.getByTestId('month-view')).toHaveAttribute('aria-busy', 'false'));
    expect(screen.getByRole('button', { name: 'Tuesday, March 10: 1h' })).toBeInTheDocument();
  });
});
