import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { SettingsProvider } from '../foundation/settings';
import type { TimeEntry } from '../foundation/types';
import { NavigationContext } from '../main/navigation';
import type { Route } from '../main/routes';
import { makeEntry } from '../test/fixtures';
import { installMockBridge } from '../test/mockBridge';
import { TimesheetsScreen } from './TimesheetsScreen';

const at = (d: number, h = 0) => new Date(2026, 2, d, h).getTime();
const catalog = {
  list_categories: () => [{ id: 'c1', name: 'Design', color: '#336699' }],
  list_projects: () => [
    { id: 'p1', name: 'Site', clientId: 'k1' },
    { id: 'p2', name: 'Inside' },
  ],
  list_clients: () => [{ id: 'k1', name: 'Acme' }],
};

function renderSheet(route: Route, entries: () => TimeEntry[] | Promise<TimeEntry[]>, answers = {}) {
  const bridge = installMockBridge({ ...catalog, list_time_entries: entries, ...answers });
  const nav = { route, navigate: vi.fn(), replace: vi.fn(), revealTimerId: null };
  const view = render(
    <SettingsProvider>
      <NavigationContext.Provider value={nav}>
        <TimesheetsScreen route={route} />
      </NavigationContext.Provider>
    </SettingsProvider>,
  );
  return { bridge, nav, view };
}

describe('timesheets screen', () => {
  it('loads the week, splits an entry over midnight and opens a day from its cell', async () => {
    const entries = [makeEntry({ id: 'a', projectId: 'p1', startedAt: at(10, 23), endedAt: at(11, 1) })];
    const { bridge, nav } = renderSheet({ name: 'timesheets', date: '2026-03-11' }, () => entries);
    const row = (await screen.findByRole('button', { name: /Site/ })).closest('[role=row]') as HTMLElement;
    expect(bridge.calls('list_time_entries')).toEqual([{ startMs: at(9), endMs: at(16) - 1 }]);
    const cells = within(row).getAllByRole('cell');
    expect(cells.slice(0, 7).map((c) => c.textContent?.replace(/\+.*/, ''))).toEqual(['', '1', '1', '', '', '', '']);
    // the row total and its review button
    expect(cells[7].textContent).toMatch(/^2\+2 Review1$/);
    // no client rows in the week without filters
    expect(screen.queryByText('Acme')).toBeNull();
    fireEvent.click(within(cells[1]).getByRole('button'));
    expect(nav.navigate).toHaveBeenCalledWith({ name: 'timesheets', scale: 'day', rows: 'project', date: '2026-03-10' });
    fireEvent.click(within(cells[7]).getByRole('button', { name: /Review/ }));
    expect(nav.navigate).toHaveBeenLastCalledWith({ name: 'timesheet', scale: 'week', date: '2026-03-11', tab: 'review' });
  });

  it('groups the day by client with "No client" last, and accepts an entry', async () => {
    const entries = [
      makeEntry({ id: 'a', projectId: 'p2', description: 'Notes', startedAt: at(11, 9), endedAt: at(11, 12) }),
      makeEntry({ id: 'b', projectId: 'p1', startedAt: at(11, 13), endedAt: at(11, 14) }),
    ];
    const { bridge } = renderSheet({ name: 'timesheets', scale: 'day', date: '2026-03-11' }, () => entries, {
      approve_time_entries: () => [],
    });
    await screen.findByText('Acme');
    const headers = screen.getAllByRole('rowheader').map((h) => h.textContent);
    expect(headers.indexOf('Acme')).toBeLessThan(headers.indexOf('No client'));
    expect(screen.getByText('Pending review')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: /Inside/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    await waitFor(() => expect(bridge.calls('approve_time_entries')).toEqual([{ ids: ['a'] }]));
    await waitFor(() => expect(bridge.calls('list_time_entries').length).toBe(2));
  });

  it('keeps filters in the route and offers to clear them when nothing matches', async () => {
    const entries = [makeEntry({ id: 'a', projectId: 'p1', startedAt: at(10, 9), endedAt: at(10, 10) })];
    const route = { name: 'timesheets' as const, date: '2026-03-11', filters: JSON.stringify({ projectIds: ['none'] }) };
    const { nav } = renderSheet(route, () => entries);
    fireEvent.click(await screen.findByRole('button', { name: 'Clear filters' }));
    expect(nav.replace).toHaveBeenCalledWith({ name: 'timesheets', scale: 'week', rows: 'project', date: '2026-03-11' });
    fireEvent.click(screen.getByRole('button', { name: /^Projects/ }));
    fireEvent.click(screen.getByRole('checkbox', { name: 'Site' }));
    expect(nav.replace).toHaveBeenLastCalledWith({
      name: 'timesheets',
      scale: 'week',
      rows: 'project',
      date: '2026-03-11',
      filters: JSON.stringify({ projectIds: ['none', 'p1'] }),
    });
  });

  it('shows a load failure with Retry, which loads again', async () => {
    let fail = true;
    const { bridge } = renderSheet({ name: 'timesheets', date: '2026-03-11' }, () => (fail ? Promise.reject('database is locked') : []));
    expect(await screen.findByText('database is locked')).toBeInTheDocument();
    fail = false;
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(await screen.findByText('No time tracked this week')).toBeInTheDocument();
    expect(bridge.calls('list_time_entries').length).toBe(2);
  });
});
