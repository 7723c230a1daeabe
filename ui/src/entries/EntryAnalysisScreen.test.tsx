import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { STORAGE_KEYS } from '../foundation/storage';
import type { TimeEntry } from '../foundation/types';
import { NavigationContext } from '../main/navigation';
import type { Route } from '../main/routes';
import { makeEntry } from '../test/fixtures';
import { installMockBridge } from '../test/mockBridge';
import { CAP_NOTE } from './EntryLog';
import { EntryAnalysisScreen } from './EntryAnalysisScreen';

const at = (d: number, h = 0) => new Date(2026, 2, d, h).getTime();
const row = (key: string | null, bucket: number, ms: number, extra = {}) => ({
  key,
  bucket,
  ms,
  entries: 1,
  approvedMs: 0,
  pending: 1,
  billableMs: 0,
  ...extra,
});

const catalog = {
  list_categories: () => [
    { id: 'c1', name: 'Design', color: '#336699', sort: 1 },
    { id: 'c2', name: 'Email', color: '#993366', sort: 0 },
  ],
  list_projects: () => [{ id: 'p1', name: 'Site', color: '#669933', status: 'active' }],
  list_clients: () => [],
};

function renderScreen(start: Route, answers: Record<string, (a: Record<string, unknown>) => unknown> = {}) {
  const bridge = installMockBridge({
    ...catalog,
    entry_rollup: () => [row('c1', 0, 3_600_000)],
    query_time_entries: () => [],
    ...answers,
  });
  const routes: Route[] = [];
  function Host() {
    const [route, setRoute] = useState(start);
    routes.push(route);
    const nav = { route, navigate: setRoute, replace: setRoute, revealTimerId: null };
    return (
      <NavigationContext.Provider value={nav}>
        <EntryAnalysisScreen route={route} />
      </NavigationContext.Provider>
    );
  }
  render(<Host />);
  return { bridge, routes };
}

afterEach(() => vi.useRealTimers());

describe('time-entry analysis screen', () => {
  it('sends one query 250 ms after the last keystroke of a search', async () => {
    const { bridge, routes } = renderScreen({ name: 'entries', date: '2026-03-11' });
    await screen.findByText('Design');
    vi.useFakeTimers();
    const field = screen.getByRole('searchbox', { name: 'Search descriptions and window titles' });
    for (const text of ['d', 'de', 'des', 'desi', 'design', 'design ']) {
      fireEvent.change(field, { target: { value: text } });
      act(() => vi.advanceTimersByTime(100));
    }
    act(() => vi.advanceTimersByTime(149));
    const searched = () => bridge.calls('entry_rollup').filter((a) => (a.filter as { search?: string }).search);
    expect(searched()).toEqual([]);
    await act(async () => vi.advanceTimersByTime(1));
    vi.useRealTimers();
    await waitFor(() => expect(searched().length).toBeGreaterThan(0));
    expect(routes.at(-1)).toMatchObject({ search: 'design' });
    // totals (three rollups) and the table (one), each once and all with the trimmed text
    expect(
      searched()
        .map((a) => [(a.filter as { search: string }).search, a.groupBy])
        .sort(),
    ).toEqual([
      ['design', 'app'],
      ['design', 'category'],
      ['design', 'none'],
      ['design', 'none'],
    ]);
    // the week's span, 9 to 16 March at local midnights
    expect(searched().find((a) => a.groupBy === 'none')).toMatchObject({
      filter: { startMs: at(9), endMs: at(16) },
      boundaries: [at(9), at(16)],
    });
    expect(field).toHaveValue('design ');
  });

  it('cuts long names in the log with an ellipsis and keeps the whole name in a tooltip', async () => {
    const long = 'Quarterly planning and stakeholder alignment';
    const entries = [
      makeEntry({
        description: long,
        categoryId: 'c1',
        projectId: 'p1',
        dominantApp: 'org.example.LongApplicationName',
        startedAt: at(2),
        endedAt: at(2, 1),
      }),
    ];
    renderScreen({ name: 'entries', date: '2026-03-11', view: 'log' }, { query_time_entries: () => entries });
    const row = within(await screen.findByTestId('entry-log')).getByRole('row');
    for (const name of [long, 'Design', 'Site', 'org.example.LongApplicationName']) {
      const cell = within(row).getByTitle(name);
      expect(cell).toHaveTextContent(name);
      expect(cell).toHaveClass('truncate');
    }
  });

  it('lists 5,000 entries with the note, drawing only the rows in view, newest first', async () => {
    const entries: TimeEntry[] = Array.from({ length: 5000 }, (_, i) =>
      makeEntry({ id: `e${i}`, description: `Entry ${i}`, startedAt: at(1) + i * 60_000, endedAt: at(1) + i * 60_000 + 30_000 }),
    );
    const { bridge } = renderScreen(
      { name: 'entries', date: '2026-03-11', range: 'month', view: 'log' },
      {
        query_time_entries: () => entries,
      },
    );
    expect(await screen.findByText(CAP_NOTE)).toBeInTheDocument();
    expect(bridge.calls('query_time_entries')[0]).toMatchObject({ filter: { startMs: at(1), endMs: new Date(2026, 3, 1).getTime() } });
    const drawn = within(screen.getByTestId('entry-log')).getAllByRole('row');
    expect(drawn.length).toBeLessThan(60);
    expect(drawn[0]).toHaveTextContent('Entry 4999');
    fireEvent.click(screen.getByRole('columnheader', { name: 'When ↓' }));
    expect(within(screen.getByTestId('entry-log')).getAllByRole('row')[0]).toHaveTextContent('Entry 0');
  });

  it('keeps saved views in storage, replacing one of the same name, and opens them', async () => {
    localStorage.setItem(STORAGE_KEYS.entriesViews, 'not json');
    const { routes } = renderScreen({ name: 'entries', date: '2026-03-11', range: 'year', categoryId: 'c1' });
    await screen.findAllByText('Design');
    const save = (name: string) => {
      fireEvent.change(screen.getByRole('textbox', { name: 'Name this view' }), { target: { value: name } });
      fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    };
    fireEvent.click(screen.getByRole('button', { name: 'Save view ▾' }));
    save('Design year');
    save('Other');
    save('Design year');
    const stored = JSON.parse(localStorage.getItem(STORAGE_KEYS.entriesViews)!);
    expect(stored.map((v: { name: string }) => v.name)).toEqual(['Other', 'Design year']);
    expect(stored[1].route).toEqual({
      name: 'entries',
      range: 'year',
      date: '2026-03-11',
      view: 'table',
      groupBy: 'category',
      categoryId: 'c1',
    });
    expect(screen.getByRole('button', { name: 'Views (2) ▾' })).toBeInTheDocument();

    fireEvent.keyDown(document, { key: 'Escape' });
    fireEvent.click(screen.getByRole('button', { name: 'Clear filters' }));
    fireEvent.click(screen.getByRole('button', { name: 'Views (2) ▾' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Design year' }));
    expect(routes.at(-1)).toEqual(stored[1].route);
  });

  it('tells where an export went, or why it failed', async () => {
    let fail = false;
    const { bridge } = renderScreen(
      { name: 'entries', date: '2026-03-11', status: 'approved' },
      {
        export_time_entries: () => {
          if (fail) throw 'could not write the export: disk full';
          return { path: '/home/u/Downloads/hourlark-entries-2026-03-09-to-2026-03-15.csv', count: 12 };
        },
        open_external: () => null,
      },
    );
    await screen.findByText('Design');
    const exportAs = async (format: string) => {
      fireEvent.click(screen.getByRole('button', { name: 'Export ▾' }));
      fireEvent.click(screen.getByRole('menuitem', { name: format }));
      return screen.findByRole('status');
    };
    expect(await exportAs('CSV')).toHaveTextContent(
      'Exported 12 entries to /home/u/Downloads/hourlark-entries-2026-03-09-to-2026-03-15.csv',
    );
    expect(bridge.calls('export_time_entries')).toEqual([{ filter: { status: 'approved', startMs: at(9), endMs: at(16) }, format: 'csv' }]);
    fireEvent.click(screen.getByRole('button', { name: 'Show in Files' }));
    await waitFor(() => expect(bridge.calls('open_external')).toEqual([{ target: '/home/u/Downloads' }]));
    fail = true;
    await exportAs('JSON');
    await waitFor(() => expect(screen.getByRole('status')).toHaveTextContent('Export failed: could not write the export: disk full'));
  });

  it('shows the table by bucket with the unit "%" and an empty state that clears filters', async () => {
    const { routes } = renderScreen(
      { name: 'entries', date: '2026-03-11', range: 'day' },
      {
        entry_rollup: (a) => {
          const f = a.filter as { projectId?: string };
          if (f.projectId) return [];
          return a.groupBy === 'category' ? [row(null, 0, 1_800_000), row('c1', 0, 5_400_000)] : [row(null, 0, 7_200_000, { entries: 2 })];
        },
      },
    );
    const table = await screen.findByRole('table');
    expect(
      within(table)
        .getAllByRole('row')
        .map((r) => r.textContent),
    ).toEqual(['CategoryWed 11Total', '▸Design1.5h1.5h', '▸Uncategorized0.5h0.5h', 'Total2h2h']);
    fireEvent.click(screen.getByRole('radio', { name: '%' }));
    expect(
      within(table)
        .getAllByRole('row')
        .map((r) => r.textContent)
        .slice(1),
    ).toEqual(['▸Design75%75%', '▸Uncategorized25%25%', 'Total100%100%']);
    fireEvent.click(screen.getByRole('combobox', { name: 'Project' }));
    fireEvent.click(screen.getByRole('option', { name: 'Site' }));
    expect(await screen.findByText('No entries match')).toBeInTheDocument();
    fireEvent.click(screen.getAllByRole('button', { name: 'Clear filters' })[1]);
    expect(routes.at(-1)).not.toHaveProperty('projectId');
  });
});
