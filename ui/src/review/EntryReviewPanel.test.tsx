import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { SettingsProvider } from '../foundation/settings';
import type { TimeEntry } from '../foundation/types';
import { makeAiStatus, makeEntry } from '../test/fixtures';
import { installMockBridge } from '../test/mockBridge';
import { AiBanner } from './AiBanner';
import { EntryReviewPanel } from './EntryReviewPanel';
import type { EntryDetail } from './types';

const t = (h: number, m = 0) => new Date(2026, 2, 10, h, m).getTime();
const catalog = {
  list_categories: () => [
    { id: 'c1', name: 'Design', color: '#336699' },
    { id: 'c2', name: 'Code', color: '#993366' },
    { id: 'c3', name: 'Admin', color: '#669933' },
  ],
  list_projects: () => [{ id: 'p1', name: 'Site', status: 'active' }],
  list_clients: () => [],
};

function detailOf(entry: TimeEntry, extra: Partial<EntryDetail> = {}): EntryDetail {
  return {
    entry,
    segments: [],
    apps: [{ app: 'Editor', durationMs: 3_600_000, percentage: 100 }],
    titles: [],
    events: [],
    suggestions: [
      {
        id: 's1',
        entryId: entry.id,
        field: 'category',
        valueId: 'c2',
        confidence: 0.72,
        rationale: '',
        signals: [],
        alternatives: [{ valueId: 'c3', confidence: 0.2 }],
        engine: 'fallback',
        createdAt: 1,
      },
    ],
    ...extra,
  };
}

/** A store of entries the mocked commands read and change. */
function renderPanel(entries: TimeEntry[], answers: Record<string, (a: Record<string, unknown>) => unknown> = {}) {
  const byId = () => new Map(entries.map((e) => [e.id, e]));
  const bridge = installMockBridge({
    ...catalog,
    get_entry_detail: (a) => detailOf(byId().get(a.id as string)!),
    list_time_entries: () => entries,
    update_time_entry: (a) => byId().get(a.id as string),
    ...answers,
  });
  const onClose = vi.fn();
  render(
    <SettingsProvider>
      <EntryReviewPanel entryId={entries[1]?.id ?? entries[0].id} onClose={onClose} />
    </SettingsProvider>,
  );
  return { bridge, onClose };
}

describe('entry review panel', () => {
  it('locks every editing control of an approved entry', async () => {
    const approved = makeEntry({ id: 'a', status: 'approved', startedAt: t(9), endedAt: t(10), categoryId: 'c1' });
    const next = makeEntry({ id: 'n', startedAt: t(10), endedAt: t(11) });
    renderPanel([next, approved]);
    const panel = await screen.findByTestId('review-panel');
    await screen.findByText('Design');
    // the neighbours arrive on their own
    await within(panel).findByRole('button', { name: 'Merge' });
    for (const name of [
      'Start time',
      'End time',
      'Edit description',
      'Split',
      'Merge',
      'Delete time entry',
      'Billable',
      'Clear category Design',
      'Delete category',
    ]) {
      expect(
        within(panel).getByRole(name === 'Billable' ? 'checkbox' : /time$/.test(name) ? 'textbox' : 'button', { name }),
      ).toBeDisabled();
    }
    expect(within(panel).queryByRole('button', { name: /^Accept/ })).toBeNull();
    expect(within(panel).getByRole('button', { name: 'Unapprove' })).toBeEnabled();
    expect(within(panel).getByText(/^Approved entries are locked\. Unapprove to change them\. · J\/K next$/)).toBeInTheDocument();
    // the keys do nothing either
    fireEvent.keyDown(window, { key: 's' });
    fireEvent.keyDown(window, { key: '1' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('picks by number key, clears the category by choosing it again, and accepts with Ctrl+Enter', async () => {
    const entry = makeEntry({ id: 'e', startedAt: t(9), endedAt: t(10), categoryId: 'c2' });
    const { bridge } = renderPanel([entry], { approve_time_entries: () => [entry] });
    await screen.findByTestId('confidence');
    expect(screen.getByTestId('confidence')).toHaveTextContent('72% · Medium');
    expect(screen.getByText('suggested')).toBeInTheDocument();
    // 1 is the suggestion (the current value: clears it), 2 its alternative
    fireEvent.keyDown(window, { key: '1' });
    fireEvent.keyDown(window, { key: '2' });
    await waitFor(() =>
      expect(bridge.calls('update_time_entry')).toEqual([
        { id: 'e', patch: { categoryId: '' } },
        { id: 'e', patch: { categoryId: 'c3' } },
      ]),
    );
    fireEvent.keyDown(window, { key: 'Enter', ctrlKey: true });
    await waitFor(() => expect(bridge.calls('approve_time_entries')).toEqual([{ ids: ['e'] }]));
  });

  it('refuses a split within a minute of either end, and selects the first part after a split', async () => {
    const entry = makeEntry({ id: 'e', startedAt: t(9), endedAt: t(10) });
    const second = makeEntry({ id: 'e2', startedAt: t(9, 30), endedAt: t(10) });
    const { bridge } = renderPanel([entry], {
      split_time_entry: () => [{ ...entry, endedAt: t(9, 30) }, second],
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Split' }));
    const dialog = await screen.findByRole('dialog', { name: 'Split entry' });
    const field = within(dialog).getByLabelText('Split at');
    expect(field).toHaveValue('09:30');
    // at the start (read as the next day), at the end, before the start, not a time
    for (const bad of ['09:00', '10:00', '08:59', 'nine']) {
      fireEvent.change(field, { target: { value: bad } });
      expect(within(dialog).getByRole('button', { name: 'Split' })).toBeDisabled();
    }
    expect(within(dialog).getByText(/Pick a time between/)).toBeInTheDocument();
    fireEvent.change(field, { target: { value: '09:01' } });
    expect(within(dialog).getByText('First')).toBeInTheDocument();
    fireEvent.change(field, { target: { value: '09:30' } });
    const detailsBefore = bridge.calls('get_entry_detail').length;
    fireEvent.click(within(dialog).getByRole('button', { name: 'Split' }));
    await waitFor(() => expect(bridge.calls('split_time_entry')).toEqual([{ id: 'e', atMs: t(9, 30) }]));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(bridge.calls('get_entry_detail').slice(detailsBefore)).toEqual([{ id: 'e' }]));
  });

  it('disables merging into an approved neighbour and lets M merge with the other one', async () => {
    const before = makeEntry({ id: 'b', status: 'approved', startedAt: t(8), endedAt: t(9) });
    const entry = makeEntry({ id: 'e', startedAt: t(9), endedAt: t(10) });
    const after = makeEntry({ id: 'a', startedAt: t(10), endedAt: t(11) });
    const { bridge } = renderPanel([before, entry, after], { merge_time_entries: () => ({ ...entry, endedAt: t(11) }) });
    expect(await screen.findByRole('button', { name: 'Merge ⭡' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Merge ⭣' })).toBeEnabled();
    fireEvent.keyDown(window, { key: 'm' });
    await waitFor(() => expect(bridge.calls('merge_time_entries')).toEqual([{ primaryId: 'e', secondaryId: 'a' }]));
  });

  it('shows a failed action above the panel, and closes when the detail can no longer load', async () => {
    const entry = makeEntry({ id: 'e', startedAt: t(9), endedAt: t(10) });
    let gone = false;
    const { bridge, onClose } = renderPanel([entry], {
      reject_time_entry: () => {
        throw 'Those items no longer exist.';
      },
      get_entry_detail: () => {
        if (gone) throw 'Query returned no rows';
        return detailOf(entry);
      },
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    fireEvent.click(await screen.findByRole('button', { name: /^Reject/ }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Those items no longer exist.');
    expect(onClose).not.toHaveBeenCalled();
    gone = true;
    bridge.emit('entries-changed');
    await waitFor(() => expect(onClose).toHaveBeenCalled());
  });
});

describe('AI banner', () => {
  it('stays dismissed for one model state and returns when the state changes', async () => {
    const status = makeAiStatus({ engine: 'fallback', llm: 'modelNotReady' });
    const { rerender } = render(<AiBanner status={status} />);
    expect(screen.getByRole('status')).toHaveTextContent('still downloading');
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByRole('status')).toBeNull();
    expect(localStorage.getItem('hourlark.aiBannerDismissed')).toBe('modelNotReady');
    rerender(<AiBanner status={{ ...status }} />);
    expect(screen.queryByRole('status')).toBeNull();
    rerender(<AiBanner status={makeAiStatus({ engine: 'fallback', llm: 'appleIntelligenceNotEnabled' })} />);
    expect(screen.getByRole('status')).toBeInTheDocument();
  });
});
