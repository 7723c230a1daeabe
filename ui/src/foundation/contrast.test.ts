import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { ACCENT_PALETTE, accentProperties } from './appearance';
import type { AccentKey } from './types';

// The tokens as the page gets them: the style sheet's dark set, the light set
// over it, and the applier's inline accent properties over both.
const css = readFileSync(resolve(__dirname, 'theme.css'), 'utf8');

function declarations(selector: string): Record<string, string> {
  const start = css.indexOf(`${selector} {`);
  if (start < 0) throw new Error(`no block ${selector}`);
  const body = css.slice(start, css.indexOf('}', start));
  return Object.fromEntries([...body.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map((m) => [m[1], m[2].trim()]));
}

type Theme = 'dark' | 'light';

function tokens(theme: Theme, accent: AccentKey): Record<string, string> {
  const dark = declarations(':root');
  const light = theme === 'light' ? declarations(":root[data-theme='light']") : {};
  return { ...dark, ...light, ...accentProperties(accent) };
}

interface Rgba {
  r: number;
  g: number;
  b: number;
  a: number;
}

function colour(value: string, all: Record<string, string>): Rgba {
  const ref = /^var\((--[\w-]+)\)$/.exec(value);
  if (ref) return colour(all[ref[1]], all);
  const hex = /^#([0-9a-f]{3,8})$/i.exec(value);
  if (hex) {
    const digits = hex[1].length <= 4 ? [...hex[1]].map((d) => d + d) : hex[1].match(/../g)!;
    const [r, g, b, a = 255] = digits.map((d) => parseInt(d, 16));
    return { r, g, b, a: a / 255 };
  }
  const rgba = /^rgba?\(([^)]+)\)$/.exec(value);
  if (rgba) {
    const [r, g, b, a = 1] = rgba[1].split(',').map(Number);
    return { r, g, b, a };
  }
  throw new Error(`not a colour: ${value}`);
}

function over(top: Rgba, below: Rgba): Rgba {
  const mix = (t: number, b: number) => t * top.a + b * (1 - top.a);
  return { r: mix(top.r, below.r), g: mix(top.g, below.g), b: mix(top.b, below.b), a: 1 };
}

function luminance({ r, g, b }: Rgba): number {
  const lin = (v: number) => (v / 255 <= 0.03928 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

function contrast(text: Rgba, background: Rgba): number {
  const [hi, lo] = [luminance(over(text, background)), luminance(background)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// Where text sits: the opaque grounds, and each translucent layer on them.
const GROUNDS = ['--bg-canvas', '--canvas-1', '--canvas-3', '--bg-rail', '--bg-bar', '--bg-panel', '--bg-settings-card'];
const LAYERS = ['--bg-surface-1', '--bg-surface-2', '--bg-inset', '--bg-inset-soft'];
const TEXT = [
  '--fg-strong',
  '--fg',
  '--fg-muted',
  '--fg-soft',
  '--fg-faint',
  '--accent-text',
  '--break',
  '--review',
  '--danger',
  '--success',
  '--tier-rule',
  '--tier-personal',
  '--tier-model',
];
// Tinted badges carry text of their own hue.
const TINTS: [text: string, tint: string][] = [
  ['--accent-text', '--accent-soft'],
  ['--danger', '--danger-soft'],
  ['--success', '--success-soft'],
];

interface Pair {
  text: string;
  on: string;
  ratio: number;
}

function pairs(theme: Theme, accent: AccentKey): Pair[] {
  const all = tokens(theme, accent);
  const c = (name: string) => colour(all[name], all);
  const out: Pair[] = [];
  for (const ground of GROUNDS) {
    const backgrounds: [string, Rgba][] = [
      [ground, c(ground)],
      ...LAYERS.map((l): [string, Rgba] => [`${l} on ${ground}`, over(c(l), c(ground))]),
    ];
    for (const [on, background] of backgrounds) {
      for (const text of TEXT) out.push({ text, on, ratio: contrast(c(text), background) });
    }
    for (const [text, tint] of TINTS) out.push({ text, on: `${tint} on ${ground}`, ratio: contrast(c(text), over(c(tint), c(ground))) });
  }
  // Filled accent controls, at rest and under the pointer.
  for (const fill of ['--accent', '--accent-dim']) out.push({ text: '--accent-fg', on: fill, ratio: contrast(c('--accent-fg'), c(fill)) });
  return out;
}

const CASES = (['dark', 'light'] as const).flatMap((theme) =>
  (Object.keys(ACCENT_PALETTE) as AccentKey[]).map((accent) => [theme, accent] as const),
);

describe('text contrast of the theme tokens', () => {
  it.each(CASES)('%s theme with the %s accent reads at 4.5:1 or more everywhere', (theme, accent) => {
    const weak = pairs(theme, accent)
      .filter((p) => p.ratio < 4.5)
      .map((p) => `${p.text} on ${p.on}: ${p.ratio.toFixed(2)}`);
    expect(weak).toEqual([]);
  });

  it('finds the accent base too faint for text on the light theme', () => {
    // The fault this guards against: the chosen accent itself used as text colour.
    const all = tokens('light', 'green');
    const c = (name: string) => colour(all[name], all);
    expect(contrast(c('--accent'), c('--bg-settings-card'))).toBeLessThan(4.5);
    expect(contrast(c('--accent-text'), c('--bg-settings-card'))).toBeGreaterThanOrEqual(4.5);
  });
});
