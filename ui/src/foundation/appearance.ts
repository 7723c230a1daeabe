import { STORAGE_KEYS, writeStored } from './storage';
import type { AccentKey, Settings } from './types';

export interface AccentColours {
  label: string;
  base: string;
  dim: string;
  soft: string;
  rgb: string;
  onAccent: string;
}

export const ACCENT_PALETTE: Record<AccentKey, AccentColours> = {
  green: {
    label: 'Green',
    base: '#5bcf8f',
    dim: '#48ab74',
    soft: 'rgba(91, 207, 143, 0.15)',
    rgb: '91, 207, 143',
    onAccent: '#10261a',
  },
  blue: {
    label: 'Royal blue',
    base: '#6086e3',
    dim: '#4a6ec7',
    soft: 'rgba(96, 134, 227, 0.15)',
    rgb: '96, 134, 227',
    onAccent: '#ffffff',
  },
  purple: {
    label: 'Purple',
    base: '#b07cf0',
    dim: '#945edd',
    soft: 'rgba(176, 124, 240, 0.15)',
    rgb: '176, 124, 240',
    onAccent: '#ffffff',
  },
  orange: {
    label: 'Orange',
    base: '#e5995c',
    dim: '#c98047',
    soft: 'rgba(229, 153, 92, 0.15)',
    rgb: '229, 153, 92',
    onAccent: '#241200',
  },
};

export const LIGHT_SCHEME_QUERY = '(prefers-color-scheme: light)';

export function systemPrefersLight(): boolean {
  try {
    return window.matchMedia(LIGHT_SCHEME_QUERY).matches;
  } catch {
    return false;
  }
}

export function resolveTheme(theme: Settings['theme']): 'light' | 'dark' {
  if (theme === 'system') return systemPrefersLight() ? 'light' : 'dark';
  return theme === 'light' ? 'light' : 'dark';
}

/** Applies theme, shape, size mode and accent to the page. */
export function applyAppearance(settings: Pick<Settings, 'theme' | 'shape' | 'sizeMode' | 'accent'>): void {
  const theme = resolveTheme(settings.theme);
  writeStored(STORAGE_KEYS.theme, settings.theme);
  writeStored(STORAGE_KEYS.shape, settings.shape);
  const root = document.documentElement;
  root.setAttribute('data-theme', theme);
  root.style.colorScheme = theme;
  root.setAttribute('data-shape', settings.shape);
  root.setAttribute('data-size-mode', settings.sizeMode);
  const accent = ACCENT_PALETTE[settings.accent] ?? ACCENT_PALETTE.green;
  root.style.setProperty('--accent', accent.base);
  root.style.setProperty('--accent-dim', accent.dim);
  root.style.setProperty('--accent-soft', accent.soft);
  root.style.setProperty('--accent-rgb', accent.rgb);
  root.style.setProperty('--accent-fg', accent.onAccent);
}
