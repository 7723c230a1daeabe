import { act, render, screen } from '@testing-library/react';
import { Suspense } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { preloadScreen, SCREENS } from './screens';

vi.mock('../apps/AppsScreen', () => ({ AppsScreen: () => <div>apps screen</div> }));
vi.mock('../clients/ClientsScreen', () => ({ ClientsScreen: () => <div>clients screen</div> }));

function show(name: 'apps' | 'clients') {
  const Screen = SCREENS[name];
  return render(
    <Suspense fallback={<div>waiting</div>}>
      <Screen route={{ name }} />
    </Suspense>,
  );
}

describe('screens loaded on demand', () => {
  it('a screen whose code is not here yet waits quietly, then draws', async () => {
    show('clients');
    expect(screen.getByText('waiting')).toBeInTheDocument();
    expect(await screen.findByText('clients screen')).toBeInTheDocument();
    expect(screen.queryByText('waiting')).toBeNull();
  });

  it('a screen loaded ahead draws in its first frame, with no placeholder', async () => {
    await act(() => preloadScreen('apps'));
    show('apps');
    expect(screen.getByText('apps screen')).toBeInTheDocument();
    expect(screen.queryByText('waiting')).toBeNull();
  });
});
