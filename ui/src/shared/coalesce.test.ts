import { describe, expect, it } from 'vitest';
import { coalesced } from './coalesce';

describe('coalesced reloads', () => {
  it('folds the calls made during a run into one run after it', async () => {
    const finish: Array<() => void> = [];
    let runs = 0;
    const reload = coalesced(
      () =>
        new Promise<void>((resolve) => {
          runs += 1;
          finish.push(resolve);
        }),
    );
    const first = reload();
    for (let i = 0; i < 50; i++) void reload();
    expect(runs).toBe(1);
    finish[0]();
    await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
    expect(runs).toBe(2);
    finish[1]();
    await first;
    expect(runs).toBe(2);
    void reload();
    expect(runs).toBe(3);
  });

  it('runs again after a failed run', async () => {
    let runs = 0;
    const reload = coalesced(async () => {
      runs += 1;
      throw new Error('no answer');
    });
    await expect(reload()).rejects.toThrow('no answer');
    await expect(reload()).rejects.toThrow('no answer');
    expect(runs).toBe(2);
  });
});
