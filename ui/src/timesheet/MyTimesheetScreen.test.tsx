import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SettingsProvider } from '../foundation/settings';
import { STORAGE_KEYS } from '../foundation/storage';
import type { TimeEntry } from '../foundation/types';
import { NavigationContext } from '../main/navigation';
import type { Route } from '../main/routes';
import { makeEntry } from '../test/fixtures';
import { installMockBridge } from '../test/mockBridge';
import { MyTimesheetScreen } from './MyTimesheetScreen';

// Counts the draws of every row (each draws its description cell) and of the screen (which draws its tool row).
const draws = vi.hoisted(() => ({ rows: 0, screen: 0 }));
vi.mock('./DescriptionCell', async (real) => {
  const { DescriptionCell } = await real<typeof import('./DescriptionCell')>();
  return {
    DescriptionCell: (props: Parameters<typeof DescriptionCell>[0]) => (draws.rows++, createElement(DescriptionCell, props)),
  };
});
vi.mock('./ToolRow', async (real) => {
  const actual = await real<typeof import('./ToolRow')>();
  return { ...actual, ToolRow: (props: Parameters<typeof actual.ToolRow>[0]) => (draws.screen++, createElement(actual.ToolRow, props)) };
});

const at = (d: number, h = 0, m = 0) => new Date(2026, 2, d, h, m).getTime();
const catalog = {
  list_categories: () => [
    { id: 'c1', name: 'Design', color: '#336699', archived: false },
    { id: 'c2', name: 'Email', color: '#993366', archived: false },
  ],
  list_projects: () => [
    { id: 'p1', name: 'Site', color: '#669933', status: 'active', billableDefault: true },
    { id: 'p2', name: 'Shop', color: '#996633', status: 'active' },
  ],
  list_clients: () => [],
};

function renderSheet(route: Route, entries: TimeEntry[], answers: Record<string, (a: Record<string, unknown>) => unknown> = {}) {
  const bridge = installMockBridge({ ...catalog, rebuild_time_entries: () => entries, list_time_entries: () => entries, ...answers });
  const nav = { route, navigate: vi.fn(), replace: vi.fn(), revealTimerId: null };
  const view = render(
    <SettingsProvider>
      <NavigationContext.Provider value={nav}>
        <MyTimesheetScreen route={route} />
      </NavigationContext.Provider>
    </SettingsProvider>,
  );
  return { bridge, nav, view };
}

const rows = () => screen.getAllByRole('row').slice(1);
const headerTexts = () =>
  within(screen.getAllByRole('row')[0])
    .getAllByText(/./)
    .map((e) => e.textContent);

describe('my timesheet screen', () => {
  it('regroups the range first, shows entries that start in it, grouped by project with "No project" last', async () => {
    const entries = [
      makeEntry({ id: 'before', description: 'Late night', startedAt: at(8, 23), endedAt: at(9, 1) }),
      makeEntry({ id: 'a', description: 'Mockups', projectId: 'p2', startedAt: at(9, 9), endedAt: at(9, 10) }),
      makeEntry({ id: 'b', description: 'Sunday fix', projectId: null, startedAt: at(15, 22), endedAt: at(15, 23, 30) }),
      makeEntry({ id: 'c', description: 'Landing page', projectId: 'p1', startedAt: at(10, 9), endedAt: at(10, 12) }),
      makeEntry({ id: 'd', description: 'Invoices', status: 'approved', approvedBy: 'rule', startedAt: at(11, 9), endedAt: at(11, 11) }),
    ];
    const { bridge } = renderSheet({ name: 'timesheet', scale: 'week', date: '2026-03-11', tab: 'all' }, entries);
    await screen.findByText('Landing page');
    expect(bridge.calls('rebuild_time_entries')).toEqual([{ startMs: at(9), endMs: at(16) - 1 }]);
    expect(bridge.calls('list_time_entries')).toEqual([]);
    expect(screen.queryByText('Late night')).toBeNull();
    const groups = screen.getAllByRole('rowgroup').map((g) => g.getAttribute('aria-label'));
    expect(groups).toEqual(['Site', 'Shop', 'No project']);
    expect(screen.getByText('Sunday fix')).toBeInTheDocument();
    expect(screen.getByText('1 entry · 1 auto')).toBeInTheDocument();
    expect(screen.getByText('3 entries')).toBeInTheDocument();
    // a program event only re-reads the range
    bridge.emit('entries-changed');
    await waitFor(() => expect(bridge.calls('list_time_entries')).toEqual([{ startMs: at(9), endMs: at(16) - 1 }]));
  });

  it('reads the range once at a time: events during a read make one more read, whose list is shown', async () => {
    const first = [makeEntry({ id: 'a', description: 'Mockups', startedAt: at(11, 9), endedAt: at(11, 10) })];
    const pending: ((list: TimeEntry[]) => void)[] = [];
    const { bridge } = renderSheet({ name: 'timesheet', scale: 'week', date: '2026-03-11', tab: 'all' }, first, {
      list_time_entries: () => new Promise<TimeEntry[]>((resolve) => pending.push(resolve)),
    });
    await screen.findByText('Mockups');
    bridge.emit('suggestion-ready');
    bridge.emit('suggestion-ready');
    bridge.emit('entries-changed');
    bridge.emit('suggestion-ready');
    await waitFor(() => expect(pending).toHaveLength(1));
    pending[0]([makeEntry({ id: 'a', description: 'Stale read', startedAt: at(11, 9), endedAt: at(11, 10) })]);
    await waitFor(() => expect(pending).toHaveLength(2));
    pending[1]([makeEntry({ id: 'a', description: 'Latest read', startedAt: at(11, 9), endedAt: at(11, 10) })]);
    await screen.findByText('Latest read');
    expect(bridge.calls('list_time_entries')).toHaveLength(2);
    // once idle, the next event reads again
    bridge.emit('entries-changed');
    await waitFor(() => expect(pending).toHaveLength(3));
  });

  it('keeps the columns choice in storage across a restart', async () => {
    const entries = [makeEntry({ id: 'a', description: 'Mockups', projectId: 'p1', startedAt: at(11, 9), endedAt: at(11, 10) })];
    const first = renderSheet({ name: 'timesheet', date: '2026-03-11' }, entries);
    await screen.findByText('Mockups');
    expect(within(rows()[0]).getByRole('combobox', { name: 'Project' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Columns ▾' }));
    fireEvent.click(screen.getByRole('checkbox', { name: 'Project' }));
    fireEvent.click(screen.getByRole('checkbox', { name: 'Category' }));
    expect(JSON.parse(localStorage.getItem(STORAGE_KEYS.timesheetColumns)!)).toEqual({ project: false, category: false, billable: true });
    first.view.unmount();

    renderSheet({ name: 'timesheet', date: '2026-03-11' }, entries);
    await screen.findByText('Mockups');
    const header = screen.getAllByRole('row')[0];
    expect(within(header).queryByText('Project')).toBeNull();
    expect(within(header).queryByText('Category')).toBeNull();
    expect(within(rows()[0]).queryByRole('combobox')).toBeNull();
  });

  it('keeps the chosen project and category columns while the review panel is open', async () => {
    const entries = [makeEntry({ id: 'a', description: 'Mockups', projectId: 'p1', startedAt: at(11, 9), endedAt: at(11, 10) })];
    renderSheet({ name: 'timesheet', date: '2026-03-11', tab: 'all' }, entries, {
      get_entry_detail: () => ({ entry: entries[0], segments: [], apps: [], titles: [], events: [], suggestions: [] }),
    });
    await screen.findByText('Mockups');
    fireEvent.click(rows()[0]);
    await screen.findByTestId('review-panel');
    expect(headerTexts()).toEqual(['Time', 'Description', 'Project', 'Category', 'Dur.', '$']);
    expect(within(rows()[0]).getByRole('combobox', { name: 'Project' })).toHaveTextContent('Site');
    expect(within(rows()[0]).getByRole('combobox', { name: 'Category' })).toBeInTheDocument();
  });

  it('accepting one row approves it alone, keeps its suggestion state and clears a multi-selection', async () => {
    const entries = [
      makeEntry({
        id: 'a',
        description: 'Mockups',
        startedAt: at(11, 9),
        endedAt: at(11, 10),
        ai: { categoryConfidence: 0.9 },
        dominantApp: 'Editor',
      }),
      makeEntry({ id: 'b', description: 'Email', startedAt: at(11, 11), endedAt: at(11, 12) }),
    ];
    const { bridge } = renderSheet({ name: 'timesheet', date: '2026-03-11', groupBy: 'app', tab: 'all' }, entries, {
      approve_time_entries: () => [{ ...entries[0], status: 'approved', approvedBy: 'user', ai: undefined, dominantApp: undefined }],
    });
    await screen.findByText('Mockups');
    fireEvent.click(screen.getByRole('checkbox', { name: 'Select all shown' }));
    expect(screen.getByText(/^2 selected/)).toBeInTheDocument();
    fireEvent.click(within(rows()[0]).getByRole('button', { name: '✓ Accept' }));
    await waitFor(() => expect(bridge.calls('approve_time_entries')).toEqual([{ ids: ['a'] }]));
    await waitFor(() => expect(screen.queryByText(/selected ·/)).toBeNull());
    // merged with the entry it replaced: still under its app, now locked
    const editor = screen.getByRole('rowgroup', { name: 'Editor' });
    expect(within(editor).getByText('Mockups')).toBeInTheDocument();
    expect(within(editor).getByText('✓ Approved')).toBeInTheDocument();
  });

  it('asks before approving all, naming what stays pending, and opens on Ctrl+Shift+Enter', async () => {
    const entries = [
      makeEntry({ id: 'a', description: 'Mockups', startedAt: at(11, 9), endedAt: at(11, 10), ai: { categoryConfidence: 0.4 } }),
      makeEntry({ id: 'b', description: 'Untitled', categoryId: null, startedAt: at(11, 11), endedAt: at(11, 12) }),
      makeEntry({ id: 'c', description: 'Busy', status: 'processing', startedAt: at(11, 13), endedAt: at(11, 14) }),
    ];
    const { bridge } = renderSheet({ name: 'timesheet', date: '2026-03-11', groupBy: 'category' }, entries, {
      approve_time_entries: () => [],
    });
    await screen.findByText('Mockups');
    // a low confidence sits in "Needs you" yet counts for approve all
    expect(screen.getAllByRole('rowgroup').map((g) => g.getAttribute('aria-label'))).toEqual(['Needs you']);
    fireEvent.keyDown(window, { key: 'Enter', ctrlKey: true, shiftKey: true });
    const dialog = await screen.findByRole('alertdialog', { name: 'Approve 1 entry, 1h 00m?' });
    expect(dialog).toHaveTextContent('1 entry marked "Needs you" stay pending until you choose a category.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Approve' }));
    await waitFor(() => expect(bridge.calls('approve_time_entries')).toEqual([{ ids: ['a'] }]));
  });

  it.each<[string, string, Route]>([
    ['month', 'week', { name: 'calendar', scale: 'week', date: '2026-03-11', review: true }],
    ['day', 'day', { name: 'calendar', scale: 'day', date: '2026-03-11', review: true }],
  ])('"Review n" from a %s opens the calendar %s', async (scale, _shown, target) => {
    const entries = [makeEntry({ id: 'a', description: 'Mockups', startedAt: at(11, 9), endedAt: at(11, 10) })];
    const { nav } = renderSheet({ name: 'timesheet', date: '2026-03-11', scale }, entries);
    fireEvent.click(await screen.findByRole('button', { name: 'Review 1' }));
    expect(nav.navigate).toHaveBeenCalledWith(target);
  });

  describe('a month of thousands of entries', () => {
    // jsdom lays nothing out: the screen's scroller shows 600 px and the
    // table's top sits `tableTop` px from the scroller's top.
    let tableTop = 0;
    const restore: (() => void)[] = [];
    afterEach(() => restore.splice(0).forEach((r) => r()));
    const layOut = () => {
      tableTop = 0;
      const styleOf = window.getComputedStyle.bind(window);
      vi.spyOn(window, 'getComputedStyle').mockImplementation((el: Element) => {
        const style = styleOf(el);
        if (!el.classList.contains('overflow-y-auto')) return style;
        return new Proxy(style, { get: (t, k) => (k === 'overflowY' ? 'auto' : (t[k as keyof CSSStyleDeclaration] as unknown)) });
      });
      Object.defineProperty(HTMLElement.prototype, 'clientHeight', {
        configurable: true,
        get(this: HTMLElement) {
          return this.classList.contains('overflow-y-auto') ? 600 : 0;
        },
      });
      restore.push(() => delete (HTMLElement.prototype as { clientHeight?: number }).clientHeight);
      const rect = HTMLElement.prototype.getBoundingClientRect;
      HTMLElement.prototype.getBoundingClientRect = function (this: HTMLElement) {
        return this.getAttribute('role') === 'table' ? ({ top: tableTop, height: 0 } as DOMRect) : rect.call(this);
      };
      restore.push(() => (HTMLElement.prototype.getBoundingClientRect = rect));
    };
    const month = Array.from({ length: 2000 }, (_, i) =>
      makeEntry({ id: `e${i}`, description: `Entry ${i}`, startedAt: at(2, 8) + i * 60_000, endedAt: at(2, 8) + i * 60_000 + 50_000 }),
    );

    it('draws only the rows in view, follows the scrolling, and selects all of them', async () => {
      layOut();
      renderSheet({ name: 'timesheet', scale: 'month', date: '2026-03-11', tab: 'all', groupBy: 'none' }, month);
      await screen.findByText('Entry 0');
      expect(rows().length).toBeLessThan(40);
      expect(screen.queryByText('Entry 1999')).toBeNull();

      tableTop = -45 * 1500;
      fireEvent.scroll(document.querySelector('.overflow-y-auto')!);
      await screen.findByText('Entry 1500');
      expect(screen.queryByText('Entry 0')).toBeNull();
      expect(rows().length).toBeLessThan(40);

      fireEvent.click(screen.getByRole('checkbox', { name: 'Select all shown' }));
      expect(screen.getByText(/^2,?000 selected/)).toBeInTheDocument();
    });

    it('a tick draws its own row and the counts again, not the other rows or the screen', async () => {
      layOut();
      renderSheet({ name: 'timesheet', scale: 'month', date: '2026-03-11', tab: 'all', groupBy: 'none' }, month);
      await screen.findByText('Entry 0');
      draws.rows = 0;
      draws.screen = 0;
      fireEvent.click(within(rows()[3]).getByRole('checkbox'));
      expect(screen.getByText(/^1 selected/)).toBeInTheDocument();
      expect(within(rows()[3]).getByRole('checkbox')).toBeChecked();
      expect(draws).toEqual({ rows: 1, screen: 0 });

      fireEvent.click(within(rows()[3]).getByRole('checkbox'));
      expect(screen.queryByText(/selected ·/)).toBeNull();
      expect(draws).toEqual({ rows: 2, screen: 0 });
      // ticking every row is still one action that reaches every drawn row
      fireEvent.click(screen.getByRole('checkbox', { name: 'Select all shown' }));
      expect(rows().every((r) => within(r).getByRole('checkbox').matches(':checked'))).toBe(true);
    });
  });

  it('adds time only with an end after the start, a description and a category', async () => {
    const { bridge } = renderSheet({ name: 'timesheet', date: '2026-03-11' }, [], {
      create_time_entry: (a) => ({ ...makeEntry({}), ...(a.entry as object) }),
    });
    fireEvent.click(await screen.findByRole('button', { name: '+ Add time' }));
    const dialog = screen.getByRole('dialog', { name: 'Add time' });
    fireEvent.change(within(dialog).getByLabelText('End'), { target: { value: '08:00' } });
    fireEvent.change(within(dialog).getByLabelText('Description'), { target: { value: '  Call with Ana ' } });
    fireEvent.click(within(dialog).getByRole('combobox', { name: 'Category' }));
    fireEvent.click(within(dialog).getByRole('option', { name: 'Design' }));
    expect(within(dialog).getByRole('alert')).toHaveTextContent('The end time must be after the start.');
    expect(within(dialog).getByRole('button', { name: 'Add entry' })).toBeDisabled();
    fireEvent.change(within(dialog).getByLabelText('End'), { target: { value: '10:30' } });
    fireEvent.click(within(dialog).getByRole('combobox', { name: 'Project' }));
    fireEvent.click(within(dialog).getByRole('option', { name: 'Site' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Add entry' }));
    await waitFor(() =>
      expect(bridge.calls('create_time_entry')).toEqual([
        {
          entry: {
            startedAt: at(11, 9),
            endedAt: at(11, 10, 30),
            description: 'Call with Ana',
            categoryId: 'c1',
            projectId: 'p1',
            billable: true,
          },
        },
      ]),
    );
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });
});
