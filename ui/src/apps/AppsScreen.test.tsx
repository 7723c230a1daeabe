import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { TrackedApp } from '../foundation/types';
import { installMockBridge } from '../test/mockBridge';
import { AppsScreen } from './AppsScreen';
import { makeApp } from '../test/fixtures';

const app = (id: string, displayName: string, excluded = false): TrackedApp =>
  makeApp({ id, identifier: `org.example.${displayName}`, displayName, defaultCategoryId: 'c1', excluded });

describe('apps screen', () => {
  it('searches the table and excludes an app through the app command, keeping its defaults', async () => {
    const bridge = installMockBridge({
      list_apps: () => [app('a1', 'Editor'), app('a2', 'Terminal')],
      list_categories: () => [{ id: 'c1', name: 'Work' }],
      list_projects: () => [],
      update_app: (a) => ({ ...app(a.id as string, 'Editor'), excluded: a.excluded as boolean }),
    });
    render(<AppsScreen />);
    fireEvent.click(screen.getByRole('tab', { name: 'Table' }));
    await screen.findByText('Terminal');
    expect(screen.getByText('Tracking: 2')).toBeTruthy();

    fireEvent.change(screen.getByLabelText('Search apps'), { target: { value: 'EDIT' } });
    expect(screen.queryByText('Terminal')).toBeNull();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Tracking Editor' })));
    expect(bridge.calls('update_app')).toEqual([{ id: 'a1', defaultCategoryId: 'c1', defaultProjectId: null, excluded: true }]);
    expect(screen.getByRole('button', { name: 'Tracking Editor' })).toHaveTextContent('Excluded');
    expect(screen.getByText('Excluded: 1')).toBeTruthy();

    fireEvent.change(screen.getByLabelText('Search apps'), { target: { value: 'nothing' } });
    expect(screen.getByText('No applications matching query')).toBeTruthy();
  });

  it('shows the day of activity without breaks, with its shares', async () => {
    const day = new Date();
    day.setHours(0, 0, 0, 0);
    const at = (h: number) => day.getTime() + h * 3_600_000;
    const seg = (id: string, app: string, kind: string, s: number, e: number) => ({
      id,
      app,
      title: '',
      kind,
      label: null,
      startedAt: s,
      endedAt: e,
      reviewed: false,
      appId: null,
      bundleId: null,
      url: null,
      domain: null,
      entryId: null,
    });
    installMockBridge({
      list_apps: () => [],
      list_categories: () => [],
      list_projects: () => [],
      activity_snapshot: () => ({
        current: null,
        captureEnabled: true,
        segments: [
          seg('1', 'Editor', 'activity', at(0.5), at(3.5)),
          seg('2', 'Idle', 'break', at(1), at(2)),
          seg('3', 'Mail', 'activity', at(3.5), at(4.5)),
        ],
      }),
    });
    render(<AppsScreen />);
    expect(await screen.findByText('75%')).toBeTruthy();
    expect(screen.getByText('25%')).toBeTruthy();
    expect(screen.queryByText('Idle')).toBeNull();
    expect(screen.getByText('3h 00m')).toBeTruthy();

    const strip = screen.getByRole('slider', { name: 'Activity playhead' });
    fireEvent.keyDown(strip, { key: 'Home' });
    expect(strip.getAttribute('aria-valuenow')).toBe(String(at(0)));
    expect(strip.getAttribute('aria-valuetext')).toMatch(/: No activity$/);
    for (let i = 0; i < 6; i++) fireEvent.keyDown(strip, { key: 'ArrowRight' });
    expect(strip.getAttribute('aria-valuenow')).toBe(String(at(0.5)));
    expect(strip.getAttribute('aria-valuetext')).toMatch(/: Editor$/);
    expect(screen.getAllByText('Defaults unavailable')).toHaveLength(2);
  });
});
