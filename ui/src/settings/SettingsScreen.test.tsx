import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS } from '../foundation/defaults';
import { SettingsProvider } from '../foundation/settings';
import type { Settings } from '../foundation/types';
import { makeMetrics } from '../test/fixtures';
import { installMockBridge } from '../test/mockBridge';
import { newSchedule } from './options';
import { MAX_SCHEDULES, minuteLabel, weeklyTargetOptions, withCurrent } from './options';
import { SettingsScreen } from './SettingsScreen';
import { activeSection, cleanNotes } from './sections';
import { updateText } from './Overview';
import { engineDescription } from './AiSections';
import { makeAiStatus } from '../test/fixtures';

function renderScreen(settings: Partial<Settings> = {}, answers = {}) {
  const stored: Settings = { ...structuredClone(DEFAULT_SETTINGS), ...settings };
  const bridge = installMockBridge({ get_settings: () => stored, ...answers });
  render(
    <SettingsProvider>
      <SettingsScreen route={{ name: 'settings' }} />
    </SettingsProvider>,
  );
  return bridge;
}

const lastSaved = (bridge: ReturnType<typeof installMockBridge>) => bridge.calls('update_settings').at(-1)?.settings as Settings;

describe('settings screen', () => {
  it('cannot add a thirteenth scheduled break', async () => {
    const schedules = Array.from({ length: MAX_SCHEDULES - 1 }, (_, i) => ({ ...newSchedule(), id: `s${i}` }));
    const bridge = renderScreen({ breaks: { ...DEFAULT_SETTINGS.breaks, schedules } });
    const add = await screen.findByRole('button', { name: 'Add scheduled break' });
    await waitFor(() => expect(screen.getAllByTestId('schedule')).toHaveLength(11));
    fireEvent.click(add);
    await waitFor(() => expect(lastSaved(bridge).breaks.schedules).toHaveLength(12));
    expect(lastSaved(bridge).breaks.schedules[11]).toEqual(newSchedule());
    expect(add).toBeDisabled();
    fireEvent.click(add);
    expect(lastSaved(bridge).breaks.schedules).toHaveLength(12);
  });

  it('sends the whole settings record when one field changes', async () => {
    const bridge = renderScreen({ weeklyTargetHours: 37 });
    const trayToggle = await screen.findByRole('switch', { name: 'Tray icon' });
    await waitFor(() => expect(bridge.calls('get_settings')).toHaveLength(1));
    await act(async () => fireEvent.click(trayToggle));
    expect(lastSaved(bridge)).toEqual({ ...DEFAULT_SETTINGS, weeklyTargetHours: 37, trayEnabled: false });
    expect(screen.getByText('Tray icon is off, so closing always quits')).toBeInTheDocument();
  });

  it('applies a light theme at once and stores it for the next paint', async () => {
    renderScreen();
    const theme = await screen.findByRole('combobox', { name: 'Theme' });
    fireEvent.click(theme);
    fireEvent.click(within(screen.getByRole('listbox', { name: 'Theme' })).getByRole('option', { name: 'Light' }));
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(localStorage.getItem('hourlark.theme')).toBe('light');
    await waitFor(() => expect(theme).toHaveTextContent('Light'));
  });

  it('takes settings changed elsewhere', async () => {
    const bridge = renderScreen();
    await screen.findByRole('switch', { name: 'Tray icon' });
    bridge.emit('settings-changed', { ...DEFAULT_SETTINGS, breaks: { ...DEFAULT_SETTINGS.breaks, message: 'Stretch!' } });
    expect(screen.getByRole('textbox', { name: 'Reminder message' })).toHaveValue('Stretch!');
  });

  it('saves a text field when it loses the focus, only when changed, within its limit', async () => {
    const bridge = renderScreen();
    const message = await screen.findByRole('textbox', { name: 'Reminder message' });
    expect(message).toHaveAttribute('maxLength', '120');
    expect(screen.getByRole('textbox', { name: 'Custom instructions' })).toHaveAttribute('maxLength', '1000');
    fireEvent.focus(message);
    fireEvent.blur(message);
    expect(bridge.calls('update_settings')).toHaveLength(0);
    fireEvent.focus(message);
    fireEvent.change(message, { target: { value: 'Look away' } });
    expect(bridge.calls('update_settings')).toHaveLength(0);
    fireEvent.blur(message);
    await waitFor(() => expect(lastSaved(bridge).breaks.message).toBe('Look away'));
  });

  it('shows the settings error above the sections', async () => {
    renderScreen({}, { update_settings: () => Promise.reject('could not write settings.json') });
    await act(async () => fireEvent.click(await screen.findByRole('switch', { name: 'Chime' })));
    expect(await screen.findByRole('alert')).toHaveTextContent('could not write settings.json');
  });

  it('previews the threshold on the AI section window and shows the metrics a reset returns', async () => {
    const bridge = renderScreen(
      { autoAccept: true, autoAcceptPercent: 80 },
      {
        ai_status: () => ({ engine: 'full', calibrated: true, outcomes: 70 }),
        ai_metrics: (a: { days: number }) => makeMetrics({ days: a.days }, { 80: [10, 1] }),
        ai_reset_learned: (a: { days: number }) => makeMetrics({ days: a.days, entries: 0, reviewed: 0, accepted: 0 }),
      },
    );
    expect(await screen.findByText(/^At 80%, 25% of the last 30 days' entries/)).toBeInTheDocument();
    const ai = screen.getByRole('region', { name: 'AI & Machine Learning' });
    expect(within(ai).getByText('Acceptance').parentElement).toHaveTextContent('80%');
    fireEvent.click(within(ai).getByRole('radio', { name: '7d' }));
    expect(await screen.findByText(/^At 80%, 25% of the last 7 days' entries/)).toBeInTheDocument();
    expect(bridge.calls('ai_metrics').map((c) => c.days)).toEqual([30, 7]);

    fireEvent.click(within(ai).getByRole('button', { name: 'Reset…' }));
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Reset learned data' }));
    expect(await screen.findByText('No suggested entries in the last 7 days to preview against yet.')).toBeInTheDocument();
    expect(bridge.calls('ai_reset_learned')).toEqual([{ days: 7 }]);
    expect(within(ai).getByText('Acceptance').parentElement).toHaveTextContent('Acceptance-0 of 0 reviews');
  });
});

describe('settings options and texts', () => {
  it('adds the current weekly target in order', () => {
    const values = weeklyTargetOptions(37).map((o) => o.value);
    expect(values).toEqual([10, 15, 20, 25, 30, 35, 37, 40, 45, 50, 55, 60]);
    expect(weeklyTargetOptions(40).find((o) => o.value === 40)?.label).toBe('40h a week');
  });

  it.each([
    [45, '45 min'],
    [60, '1h'],
    [90, '1h 30m'],
    [125, '2h 5m'],
  ])('minute label of %i is %s', (m, text) => {
    expect(minuteLabel(m)).toBe(text);
    expect(withCurrent([60, 120], 90)).toEqual([60, 90, 120]);
  });

  it.each([
    [
      'topmost in the band',
      [
        { id: 'overview', top: -500, bottom: 50 },
        { id: 'appearance', top: 50, bottom: 400 },
      ],
      false,
      'appearance',
    ],
    [
      'a long section covering the band',
      [
        { id: 'overview', top: -500, bottom: 600 },
        { id: 'appearance', top: 600, bottom: 900 },
      ],
      false,
      'overview',
    ],
    [
      'the very bottom',
      [
        { id: 'ai', top: 100, bottom: 400 },
        { id: 'advanced', top: 400, bottom: 600 },
      ],
      true,
      'advanced',
    ],
  ] as const)('scroll spy: %s', (_name, rects, atBottom, active) => {
    expect(activeSection([...rects], 1000, atBottom, 'general')).toBe(active);
  });

  it.each([
    [null, 'Starting the on-device models…'],
    [
      { engine: 'fallback', llm: 'unsupportedOS' },
      "Using rules and your personal model only. The on-device model isn't available on this system.",
    ],
    [{ engine: 'fallback' }, "Using rules and your personal model only. The on-device model isn't available."],
    [{ engine: 'rules', llm: 'unsupportedOS' }, "Using your rules only: on-device ML isn't available in this build"],
  ])('engine description %#', (status, text) => {
    expect(engineDescription(status && makeAiStatus(status))).toBe(text);
  });

  it('cleans release notes for plain display', () => {
    expect(cleanNotes('## [0.9.13] - 2026-01-01\n### Fixes\n- **Faster** start\n* Less memory\n')).toBe(
      'Fixes\n• Faster start\n• Less memory',
    );
    expect(cleanNotes('  ')).toBe('No release notes.');
  });

  it.each([
    [null, 'Loading…'],
    [{ phase: { kind: 'downloading', downloaded: 50, total: 200 } }, 'Downloading 25%…'],
    [{ phase: { kind: 'downloading', downloaded: 50, total: null } }, 'Downloading…'],
    [{ phase: { kind: 'installing' } }, 'Installing - Hourlark will restart'],
    [{ phase: { kind: 'idle' }, available: { version: '1.0.0', releases: [] } }, 'Version 1.0.0 is available. You have 0.9.12.'],
    [{ phase: { kind: 'idle' } }, 'Up to date · 0.9.12'],
    [{ phase: { kind: 'idle' }, setUp: true }, 'Up to date · 0.9.12'],
    [{ phase: { kind: 'idle' }, setUp: false }, 'Updates are not set up in this build'],
  ])('update text %#', (status, text) => {
    expect(updateText(status ? ({ currentVersion: '0.9.12', ...status } as never) : null)).toBe(text);
  });
});
