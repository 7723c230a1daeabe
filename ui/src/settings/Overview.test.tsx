import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { SettingsProvider } from '../foundation/settings';
import { installMockBridge } from '../test/mockBridge';
import { OverviewSection } from './Overview';

const capture = (description: string, granted: boolean) => ({
  id: 'accessibility',
  name: 'Window capture',
  description,
  required: true,
  granted,
  settingsUrl: '',
});

describe('window capture on GNOME', () => {
  it.each([
    ['GNOME without the extension', capture('… Install the Hourlark extension in Settings …', false), true],
    ['X11', capture('Reads the application and window title in front through X11.', true), false],
    ['an unknown compositor', capture('This Wayland compositor does not let Hourlark read the window in front.', false), false],
  ])('%s offers the extension: %s', async (_, permission, offered) => {
    const bridge = installMockBridge({
      check_permissions: () => [permission],
      install_gnome_extension: () => ({ path: '/h/.local/share/gnome-shell/extensions/x', enableCommand: 'gnome-extensions enable x' }),
    });
    render(
      <SettingsProvider>
        <OverviewSection update={null} onError={vi.fn()} />
      </SettingsProvider>,
    );
    await screen.findByText('Window capture');
    const button = screen.queryByRole('button', { name: 'Install the GNOME extension' });
    expect(!!button).toBe(offered);
    if (!button) return;
    fireEvent.click(button);
    expect(await screen.findByText(/run gnome-extensions enable x, then start Hourlark again/)).toBeInTheDocument();
    expect(bridge.calls('install_gnome_extension')).toHaveLength(1);
  });
});

describe('permission rows', () => {
  const automation = (granted: boolean, required: boolean, settingsUrl: string) => ({
    id: 'automation',
    name: 'Automation',
    description: 'Allows Hourlark to read active tab URLs from supported web browsers to categorize time spent on websites.',
    required,
    granted,
    settingsUrl,
  });
  it.each([
    ['one this computer can never grant', automation(false, false, ''), false],
    ['one granted', automation(true, false, ''), true],
    ['one required', automation(false, true, ''), true],
    ['one with a settings page to grant it in', automation(false, false, 'settings://privacy'), true],
  ])('%s is shown: %s', async (_, permission, shown) => {
    installMockBridge({
      check_permissions: () => [capture('Reads the application and window title in front through X11.', true), permission],
    });
    render(
      <SettingsProvider>
        <OverviewSection update={null} onError={vi.fn()} />
      </SettingsProvider>,
    );
    await screen.findByText('Window capture');
    expect(!!screen.queryByText('Automation')).toBe(shown);
    expect(screen.queryAllByText('Not granted')).toHaveLength(shown && !permission.granted ? 1 : 0);
  });
});
