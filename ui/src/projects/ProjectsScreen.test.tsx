import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Project, ProjectStats } from '../foundation/types';
import { NavigationContext } from '../main/navigation';
import type { Route } from '../main/routes';
import { installMockBridge } from '../test/mockBridge';
import { ProjectsScreen } from './ProjectsScreen';

const H = 3_600_000;
const site: Project = {
  id: 'p1',
  name: 'Site',
  clientId: null,
  color: '#75a4e5',
  description: 'Landing pages',
  aiHints: null,
  status: 'active',
  dueDate: null,
  budgetKind: 'hours',
  budgetValue: 40,
  budgetPeriod: 'total',
  billableDefault: false,
  hourlyRate: null,
  createdAt: 0,
  updatedAt: 0,
  deletedAt: null,
};
const row = (totalMs: number): ProjectStats => ({
  projectId: 'p1',
  entries: 3,
  totalMs,
  rangeMs: totalMs,
  monthMs: totalMs,
  billableMs: 0,
  billableMonthMs: 0,
  unbilledMs: 0,
  unbilledEntries: 0,
  lastActivity: null,
});

function bridge(overrides: Record<string, (a: Record<string, unknown>) => unknown> = {}, totalMs = 36 * H) {
  return installMockBridge({
    list_categories: () => [],
    list_projects: () => [site],
    list_clients: () => [],
    project_stats: () => [row(totalMs)],
    discover_projects: () => [{ key: 'acme', name: 'acme', ms: 30 * 60_000, evidence: ['acme'] }],
    dismiss_project_suggestion: () => null,
    preview_project_hints: () => ({ hints: [{ hint: 'a', matchKind: null, pattern: null, matchedMs: 0 }], totalMs: 0 }),
    create_project: (a) => ({ ...site, ...(a.project as object), id: 'p2' }),
    update_project: (a) => ({ ...site, ...(a.patch as object) }),
    delete_project: () => null,
    entry_rollup: () => [],
    query_time_entries: () => [],
    project_rules: () => [],
    ...overrides,
  });
}

/** The screen inside a main window whose route follows navigate and replace. */
function Window({ start }: { start: Route }) {
  const [route, setRoute] = useState(start);
  return (
    <NavigationContext.Provider value={{ route, navigate: setRoute, replace: setRoute, revealTimerId: null }}>
      <div data-testid="route">{JSON.stringify(route)}</div>
      <ProjectsScreen route={route} />
    </NavigationContext.Provider>
  );
}

afterEach(() => vi.useRealTimers());

describe('projects screen', () => {
  it('shows budget use in the table, suggestions, and the import notice', async () => {
    const b = bridge({ import_projects_csv: () => ({ created: 1, clientsCreated: 0, skipped: [] }) });
    render(<Window start={{ name: 'projects' }} />);
    // The rows, their statistics and the suggestions answer separately.
    const used = await screen.findByText('36.0 / 40h');
    expect(used).toHaveClass('text-danger');
    const tableRow = used.closest<HTMLElement>('[data-testid="project-row"]')!;
    expect(within(tableRow).getByRole('progressbar', { name: 'Site budget used' })).toHaveAttribute('aria-valuenow', '90');
    expect(await screen.findByTestId('suggestion')).toHaveTextContent('✦ Suggested "acme" · 30m in the last 14 days · matched acme');
    expect(b.calls('project_stats')).toHaveLength(1);

    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByTestId('suggestion')).toBeNull();
    expect(b.calls('dismiss_project_suggestion')).toEqual([{ key: 'acme' }]);

    // jsdom's File has no text(); the web view's has.
    const file = Object.assign(new File([], 'p.csv', { type: 'text/csv' }), { text: async () => 'name\nAlpha\n' });
    await act(async () => fireEvent.change(screen.getByLabelText('CSV file'), { target: { files: [file] } }));
    expect(await screen.findByRole('status')).toHaveTextContent('Imported 1 project.');
    expect(b.calls('import_projects_csv')).toEqual([{ text: 'name\nAlpha\n' }]);
    expect(b.calls('project_stats')).toHaveLength(2);
  });

  it('previews hints once per pause and creates a project without empty keys', async () => {
    const b = bridge();
    render(<Window start={{ name: 'projects' }} />);
    await screen.findByTestId('project-row');
    fireEvent.click(screen.getByRole('button', { name: 'Create' }));
    const dialog = screen.getByRole('dialog', { name: 'New project' });
    expect(within(dialog).getByLabelText('Name')).toHaveValue('acme');

    vi.useFakeTimers();
    const hints = within(dialog).getByLabelText('AI hints');
    fireEvent.change(hints, { target: { value: '' } });
    fireEvent.change(hints, { target: { value: 'a' } });
    fireEvent.change(hints, { target: { value: 'a,' } });
    fireEvent.change(hints, { target: { value: 'a, b' } });
    act(() => vi.advanceTimersByTime(299));
    expect(b.calls('preview_project_hints')).toHaveLength(0);
    await act(async () => vi.advanceTimersByTime(1));
    expect(b.calls('preview_project_hints')).toEqual([{ hints: 'a, b', sinceMs: expect.any(Number) }]);
    expect(within(dialog).getByTestId('hint-preview')).toHaveTextContent('too short');

    fireEvent.change(hints, { target: { value: '  ' } });
    expect(within(dialog).queryByTestId('hint-preview')).toBeNull();
    act(() => vi.advanceTimersByTime(1000));
    expect(b.calls('preview_project_hints')).toHaveLength(1);
    vi.useRealTimers();

    fireEvent.click(within(dialog).getByRole('radio', { name: 'Hours' }));
    expect(within(dialog).getByRole('button', { name: 'Create project' })).toBeDisabled();
    fireEvent.click(within(dialog).getByRole('radio', { name: 'None' }));
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Create project' })));
    const [sent] = b.calls('create_project');
    expect(sent.project).not.toHaveProperty('description');
    expect(sent.project).not.toHaveProperty('aiHints');
    expect(sent.project).toMatchObject({ name: 'acme', color: '#56c2b1', budgetKind: 'none' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows a project over budget, edits it, and returns to the same tab and range after a delete', async () => {
    const b = bridge({}, 50 * H);
    render(<Window start={{ name: 'projects', tab: 'active', range: '30d' }} />);
    const tableRow = await screen.findByTestId('project-row');
    expect(within(tableRow).getByText('50.0 / 40h · over')).toHaveClass('text-danger');
    expect(screen.getByRole('button', { name: '+ New project' })).toBeInTheDocument();
    expect(screen.getByText('Import CSV')).toBeInTheDocument();
    fireEvent.click(tableRow);
    // The page has one way back; the list's own buttons stay with the list.
    expect(screen.getAllByText('‹ Projects')).toHaveLength(1);
    expect(screen.queryByRole('button', { name: '+ New project' })).toBeNull();
    expect(screen.queryByText('Import CSV')).toBeNull();
    const card = screen.getByText('Budget used').parentElement!;
    expect(within(card).getByText('125%')).toHaveClass('text-danger');
    expect(await screen.findByText('No rules yet. Add AI hints to create them.')).toBeInTheDocument();
    expect(b.calls('entry_rollup').map((c) => c.groupBy)).toEqual(['category', 'none', 'app']);

    fireEvent.click(screen.getByRole('button', { name: 'Edit' }));
    const dialog = screen.getByRole('dialog', { name: 'Edit Site' });
    fireEvent.change(within(dialog).getByLabelText('Description'), { target: { value: ' ' } });
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Save' })));
    expect(b.calls('update_project')[0]).toMatchObject({ id: 'p1', patch: { description: null, dueDate: null, budgetValue: 40 } });

    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(screen.getByRole('alertdialog', { name: 'Delete Site?' })).toHaveTextContent('Undo with Ctrl+Z during this app session.');
    await act(async () => fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Delete' })));
    expect(b.calls('delete_project')).toEqual([{ id: 'p1' }]);
    expect(JSON.parse(screen.getByTestId('route').textContent!)).toEqual({ name: 'projects', tab: 'active', range: '30d' });
    expect(await screen.findByRole('button', { name: '+ New project' })).toBeInTheDocument();
  });

  it('draws only the first screenful of a long table, newest activity first, with the rest as space', async () => {
    const many = Array.from({ length: 500 }, (_, i) => ({ ...site, id: `p${i}`, name: `Project ${String(i).padStart(3, '0')}` }));
    bridge({
      list_projects: () => many,
      project_stats: () => [{ ...row(H), projectId: 'p499', lastActivity: Date.now() - 60_000 }],
    });
    render(<Window start={{ name: 'projects' }} />);
    await screen.findAllByTestId('project-row');
    expect(screen.getByRole('table')).toHaveAttribute('aria-rowcount', '501');
    const drawn = screen.getAllByTestId('project-row');
    expect(drawn.length).toBeLessThan(60);
    expect(drawn.map((r) => (r as HTMLTableRowElement).cells[0].textContent)).toEqual([
      'Project 499',
      ...many.slice(0, drawn.length - 1).map((p) => p.name),
    ]);
    const spacer = screen.getByRole('table').querySelector('tbody > tr:last-child > td')!;
    expect(spacer).toHaveStyle({ height: `${(500 - drawn.length) * 44}px` });
  });

  it('keeps the view and shows the refusal when a delete fails', async () => {
    bridge({
      delete_project: () =>
        Promise.reject('This deletion affects approved entries. Unapprove those entries before deleting their category or project.'),
    });
    render(<Window start={{ name: 'projects', projectId: 'p1' }} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Delete' }));
    await act(async () => fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Delete' })));
    expect(screen.getByRole('alert')).toHaveTextContent('This deletion affects approved entries.');
    expect(screen.getByText('‹ Projects')).toBeInTheDocument();
  });
});
