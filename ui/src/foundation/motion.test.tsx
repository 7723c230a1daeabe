import { afterEach, describe, expect, it, vi } from 'vitest';
import { RING_STEP_MS, RING_STEPS, watchMotion } from './motion';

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

  it('steps the recording rings only while the window runs, and clears them at rest', () => {
    vi.useFakeTimers();
    try {
      const dot = document.createElement('span');
      dot.className = 'animate-recording';
      document.body.append(dot);
      pageIs('visible', true);
      stop = watchMotion();
      expect(dot.dataset.ring).toBeUndefined();
      vi.advanceTimersByTime(RING_STEP_MS);
      expect(dot.dataset.ring).toBe('1');
      vi.advanceTimersByTime(RING_STEP_MS * (RING_STEPS - 1));
      expect(dot.dataset.ring).toBe('0');

      pageIs('visible', false);
      window.dispatchEvent(new Event('blur'));
      expect(dot.dataset.ring).toBeUndefined();
      expect(vi.getTimerCount()).toBe(0);

      pageIs('visible', true);
      window.dispatchEvent(new Event('focus'));
      stop();
      expect(vi.getTimerCount()).toBe(0);
      dot.remove();
    } finally {
      vi.useRealTimers();
    }
  });
});
