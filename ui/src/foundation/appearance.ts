import { STORAGE_KEYS, writeStored } from './storage';
import type { AccentKey, Settings } from './types';

export interface AccentColours {
  label: string;
  base: string;
  dim: string;
  soft: string;
  rgb: string;
  onAccent: string;
  /** Shades of the accent for text, readable on the dark and on the light backgrounds. */
  text: { dark: string; light: string };
}

export const ACCENT_PALETTE: Record<AccentKey, AccentColours> = {
  green: {
    label: 'Green',
    base: '#5bcf8f',
    dim: '#48ab74',
    soft: 'rgba(91, 207, 143, 0.15)',
    rgb: '91, 207, 143',
    onAccent: '#10261a',
    text: { dark: '#5bcf8f', light: '#1d633c' },
  },
  blue: {
    label: 'Royal blue',
    base: '#6086e3',
    dim: '#557ee1',
    soft: 'rgba(96, 134, 227, 0.15)',
    rgb: '96, 134, 227',
    // White on this blue reads at 3.5:1 only; a deep navy reads on it and on its hover shade.
    onAccent: '#08122b',
    text: { dark: '#98b1ed', light: '#2350c0' },
  },
  purple: {
    label: 'Purple',
    base: '#b07cf0',
    dim: '#9e5eed',
    soft: 'rgba(176, 124, 240, 0.15)',
    rgb: '176, 124, 240',
    onAccent: '#170829',
    text: { dark: '#c7a3f4', light: '#6f1bd8' },
  },
  orange: {
    label: 'Orange',
    base: '#e5995c',
    dim: '#c98047',
    soft: 'rgba(229, 153, 92, 0.15)',
    rgb: '229, 153, 92',
    onAccent: '#241200',
    text: { dark: '#e7a36b', light: '#864815' },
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
  for (const [name, value] of Object.entries(accentProperties(settings.accent))) root.style.setProperty(name, value);
}

/**
 * The root's inline accent properties. Being inline they win over the
 * theme's own accent tokens; the style sheet picks `--accent-text` from the
 * two text shades by the theme, so a change of the system's scheme needs no
 * new values here.
 */
export function accentProperties(key: AccentKey): Record<string, string> {
  const accent = ACCENT_PALETTE[key] ?? ACCENT_PALETTE.green;
  return {
    '--accent': accent.base,
    '--accent-dim': accent.dim,
    '--accent-soft': accent.soft,
    '--accent-rgb': accent.rgb,
    '--accent-fg': accent.onAccent,
    '--accent-text-dark': accent.text.dark,
    '--accent-text-light': accent.text.light,
  };
}
