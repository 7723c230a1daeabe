import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { installMockBridge } from '../test/mockBridge';
import { DEFAULT_SETTINGS } from './defaults';
import { applyAppearance } from './appearance';
import { SettingsProvider } from './settings';

function controllableScheme(light: boolean) {
  const listeners = new Set<() => void>();
  const state = { light };
  vi.stubGlobal('matchMedia', (query: string) => ({
    get matches() {
      return query.includes('light') && state.light;
    },
    addEventListener: (_: string, l: () => void) => listeners.add(l),
    removeEventListener: (_: string, l: () => void) => listeners.delete(l),
  }));
  return (nowLight: boolean) => {
    state.light = nowLight;
    act(() => listeners.forEach((l) => l()));
  };
}

const theme = () => document.documentElement.getAttribute('data-theme');

describe('appearance', () => {
  it('repaints with the system while the theme is "system", without a program event', async () => {
    const flip = controllableScheme(false);
    installMockBridge({ get_settings: () => ({ ...DEFAULT_SETTINGS, theme: 'system' }) });
    render(<SettingsProvider>{null}</SettingsProvider>);
    await vi.waitFor(() => expect(localStorage.getItem('hourlark.theme')).toBe('system'), { timeout: 5000 });
    expect(theme()).toBe('dark');
    // The system listener is attached by an effect after the first paint.
    await vi.waitFor(
      () => {
        flip(true);
        expect(theme()).toBe('light');
      },
      { timeout: 5000 },
    );
    flip(false);
    expect(theme()).toBe('dark');
  });

  it.each([
    ['green', '#5bcf8f', '#10261a'],
    ['orange', '#e5995c', '#241200'],
  ] as const)('applies the %s accent inline with the shape and size mode', (accent, base, onAccent) => {
    applyAppearance({ theme: 'light', shape: 'sharper', sizeMode: 'relaxed', accent });
    const root = document.documentElement;
    expect(root.style.getPropertyValue('--accent')).toBe(base);
    expect(root.style.getPropertyValue('--accent-fg')).toBe(onAccent);
    expect([root.dataset.theme, root.dataset.shape, root.dataset.sizeMode]).toEqual(['light', 'sharper', 'relaxed']);
    expect(localStorage.getItem('hourlark.shape')).toBe('sharper');
  });
});
