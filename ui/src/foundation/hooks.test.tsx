import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { trackingFrom } from '../main/useTracking';
import { useSecondClock } from './hooks';
import type { ActivitySnapshot } from './types';

const setVisibility = (v: DocumentVisibilityState) => {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => v });
  document.dispatchEvent(new Event('visibilitychange'));
};

describe('the second clock', () => {
  afterEach(() => {
    vi.useRealTimers();
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
  });

  it('ticks while the page is visible, sleeps while it is hidden and reads the time when shown again', () => {
    vi.useFakeTimers({ now: 1_000_000 });
    let renders = 0;
    const { result } = renderHook(() => {
      renders++;
      return useSecondClock();
    });
    act(() => vi.advanceTimersByTime(3000));
    expect(result.current).toBe(1_003_000);

    act(() => setVisibility('hidden'));
    const asleep = renders;
    act(() => vi.advanceTimersByTime(60_000));
    expect(renders).toBe(asleep);

    act(() => setVisibility('visible'));
    expect(result.current).toBe(1_063_000);
    act(() => vi.advanceTimersByTime(1000));
    expect(result.current).toBe(1_064_000);
  });

  it('does not tick when nothing counts', () => {
    vi.useFakeTimers({ now: 5_000 });
    const { result } = renderHook(() => useSecondClock(false));
    act(() => vi.advanceTimersByTime(10_000));
    expect(result.current).toBe(5_000);
  });
});

describe('the tracking view', () => {
  const snapshot = (app: string | null, trackingActive?: boolean) =>
    ({ captureEnabled: true, trackingActive, current: app ? { app } : null }) as unknown as ActivitySnapshot;

  it('stays the same object on a tick without a change, so nothing is drawn again', () => {
    const first = trackingFrom({ captureEnabled: false, trackingActive: false, currentApp: null }, snapshot('Editor', true));
    expect(trackingFrom(first, snapshot('Editor', true))).toBe(first);
    expect(trackingFrom(first, snapshot('Editor'))).toBe(first);
    expect(trackingFrom(first, snapshot('Browser', true))).toEqual({
      captureEnabled: true,
      trackingActive: true,
      currentApp: 'Browser',
      problem: null,
    });
  });

  it('draws again when capture stops being able to record, and when it recovers', () => {
    const first = trackingFrom({ captureEnabled: false, trackingActive: false, currentApp: null }, snapshot('Editor', true));
    const full = trackingFrom(first, { ...snapshot('Editor', true), captureProblem: 'not recording: the disk is full' });
    expect(full).not.toBe(first);
    expect(full.problem).toBe('not recording: the disk is full');
    expect(trackingFrom(full, { ...snapshot('Editor', true), captureProblem: null }).problem).toBeNull();
  });
});
