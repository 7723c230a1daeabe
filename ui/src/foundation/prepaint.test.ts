import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it, vi } from 'vitest';

const script = readFileSync(resolve(__dirname, '../../public/prepaint.js'), 'utf8');

function paint(stored: Record<string, string>, systemLight: boolean) {
  for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
  vi.stubGlobal('matchMedia', (q: string) => ({ matches: systemLight && q.includes('light') }));
  const root = document.documentElement;
  root.removeAttribute('data-theme');
  root.removeAttribute('data-shape');
  new Function(script)();
  vi.unstubAllGlobals();
  return [root.getAttribute('data-theme'), root.getAttribute('data-shape')];
}

describe('pre-paint script', () => {
  it.each([
    ['fresh storage paints dark and rounded', {}, true, ['dark', 'rounded']],
    ['stored light', { 'hourlark.theme': 'light' }, false, ['light', 'rounded']],
    ['system theme follows a light system', { 'hourlark.theme': 'system' }, true, ['light', 'rounded']],
    ['system theme follows a dark system', { 'hourlark.theme': 'system' }, false, ['dark', 'rounded']],
    ['stored dark on a light system', { 'hourlark.theme': 'dark' }, true, ['dark', 'rounded']],
    ['stored shape', { 'hourlark.shape': 'sharper' }, false, ['dark', 'sharper']],
  ])('%s', (_name, stored, systemLight, expected) => {
    expect(paint(stored, systemLight)).toEqual(expected);
  });

  it('paints dark when storage throws', () => {
    const get = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(paint({}, true)).toEqual(['dark', 'rounded']);
    get.mockRestore();
  });
});
