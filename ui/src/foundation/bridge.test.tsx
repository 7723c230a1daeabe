import { render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { installMockBridge } from '../test/mockBridge';
import { errorText, invoke, subscribe } from './bridge';
import { rootFor } from './Root';
import { MainWindow } from '../main/MainWindow';
import { PulseRoot } from '../pulse/PulseRoot';
import { ReminderRoot } from '../reminder/ReminderRoot';
import { useAppEvent } from './useAppEvent';

describe('command bridge', () => {
  it('resolves with the reply and rejects with the program text', async () => {
    installMockBridge({ storage_paths: () => ({ dataDir: '/d' }) });
    await expect(invoke('storage_paths')).resolves.toEqual({ dataDir: '/d' });
    await expect(invoke('nope').catch(errorText)).resolves.toBe('nope is not available yet');
  });

  it.each([
    ['a text', 'invalid args', 'invalid args'],
    ['an error', new Error('boom'), 'boom'],
    ['anything else', 42, '42'],
  ])('errorText of %s', (_name, error, text) => {
    expect(errorText(error)).toBe(text);
  });
});

describe('event subscriptions', () => {
  it('removes a subscription granted after the view closed, and drops its payloads', async () => {
    let grant!: (unsub: () => void) => void;
    const unsubscribe = vi.fn();
    let deliver!: (p: unknown) => void;
    window.__hourlark = {
      label: 'main',
      invoke: vi.fn(),
      listen: (_e, h) => {
        deliver = h;
        return new Promise((resolve) => (grant = resolve));
      },
    };
    const handler = vi.fn();
    const end = subscribe('entries-changed', handler);
    end();
    grant(unsubscribe);
    await Promise.resolve();
    await Promise.resolve();
    expect(unsubscribe).toHaveBeenCalledOnce();
    deliver('late');
    expect(handler).not.toHaveBeenCalled();
  });

  it('retries a failing removal every 50 ms', () => {
    vi.useFakeTimers();
    let attempts = 0;
    window.__hourlark = {
      label: 'main',
      invoke: vi.fn(),
      listen: () => () => {
        if (++attempts < 3) throw new Error('busy');
      },
    };
    subscribe('entries-changed', () => {})();
    expect(attempts).toBe(1);
    vi.advanceTimersByTime(100);
    expect(attempts).toBe(3);
    vi.advanceTimersByTime(1000);
    expect(attempts).toBe(3);
    vi.useRealTimers();
  });

  it('calls the latest handler and leaves no listener after unmount', () => {
    const bridge = installMockBridge();
    const seen: string[] = [];
    function View({ tag }: { tag: string }) {
      useAppEvent('open-timer', (id) => seen.push(`${tag}:${id}`));
      return null;
    }
    const view = render(<View tag="first" />);
    view.rerender(<View tag="second" />);
    bridge.emit('open-timer', 't1');
    expect(seen).toEqual(['second:t1']);
    expect(bridge.listenerCount('open-timer')).toBe(1);
    view.unmount();
    expect(bridge.listenerCount('open-timer')).toBe(0);
  });
});

describe('root view by window label', () => {
  it.each([
    ['main', MainWindow],
    ['pulse', PulseRoot],
    ['reminder', ReminderRoot],
    ['something-else', MainWindow],
  ])('%s', async (label, root) => {
    await expect(rootFor(label)).resolves.toBe(root);
  });
});
