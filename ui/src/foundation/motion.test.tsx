import { afterEach, describe, expect, it, vi } from 'vitest';
import { watchMotion } from './motion';

function pageIs(visibility: DocumentVisibilityState, focused: boolean) {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => visibility });
  vi.spyOn(document, 'hasFocus').mockReturnValue(focused);
}

describe('endless animations follow the window', () => {
  let stop: () => void = () => undefined;
  afterEach(() => stop());

  it.each([
    ['a shown window with the focus', 'visible', true, 'run'],
    ['a shown window without the focus', 'visible', false, 'rest'],
    ['a hidden window that still says it has the focus', 'hidden', true, 'rest'],
    ['a hidden window', 'hidden', false, 'rest'],
  ] as const)('%s', (_name, visibility, focused, expected) => {
    pageIs(visibility, focused);
    stop = watchMotion();
    expect(document.documentElement.dataset.motion).toBe(expected);
  });

  it('follows focus and visibility changes until stopped', () => {
    pageIs('visible', true);
    stop = watchMotion();
    const motion = () => document.documentElement.dataset.motion;

    pageIs('visible', false);
    window.dispatchEvent(new Event('blur'));
    expect(motion()).toBe('rest');

    pageIs('visible', true);
    window.dispatchEvent(new Event('focus'));
    expect(motion()).toBe('run');

    pageIs('hidden', false);
    document.dispatchEvent(new Event('visibilitychange'));
    expect(motion()).toBe('rest');

    stop();
    pageIs('visible', true);
    window.dispatchEvent(new Event('focus'));
    expect(motion()).toBe('rest');
  });
});
