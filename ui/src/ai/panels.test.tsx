import { act, fireEvent, render, renderHook, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AiStatus } from '../foundation/types';
import { installMockBridge } from '../test/mockBridge';
import { makeAiStatus, makeEnergy, makeMetrics } from '../test/fixtures';
import { EnergyPanel } from './EnergyPanel';
import { useEnergySummary } from './hooks';
import { EffectivenessPanel, PersonalModelPanel, ThresholdSlider } from './panels';

function renderSlider(value = 80) {
  const onChange = vi.fn();
  render(<ThresholdSlider value={value} disabled={false} metrics={makeMetrics()} calibrated onChange={onChange} />);
  return {
    onChange,
    range: screen.getByRole('slider', { name: 'Auto-accept threshold' }),
    exact: screen.getByRole('spinbutton', { name: 'Auto-accept threshold exact value' }) as HTMLInputElement,
  };
}

describe('threshold control', () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ['120', 100],
    ['12', 50],
    ['87.6', 88],
    ['', 80],
  ])('typing "%s" in the exact field and leaving it saves %s', (typed, saved) => {
    vi.useFakeTimers();
    const { onChange, exact } = renderSlider(80);
    fireEvent.focus(exact);
    fireEvent.change(exact, { target: { value: typed } });
    fireEvent.blur(exact);
    act(() => vi.advanceTimersByTime(350));
    expect(exact.value).toBe(String(saved));
    if (saved === 80) expect(onChange).not.toHaveBeenCalled();
    else expect(onChange.mock.calls).toEqual([[saved]]);
  });

  it('saves a quick drag once, 350 ms after it stops, and nothing while the exact field has the focus', () => {
    vi.useFakeTimers();
    const { onChange, range, exact } = renderSlider(80);
    for (const v of [82, 86, 91]) {
      fireEvent.change(range, { target: { value: String(v) } });
      act(() => vi.advanceTimersByTime(200));
    }
    expect(onChange).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(150));
    expect(onChange.mock.calls).toEqual([[91]]);

    fireEvent.focus(exact);
    fireEvent.change(exact, { target: { value: '70' } });
    act(() => vi.advanceTimersByTime(2000));
    expect(onChange).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(exact, { key: 'Enter' });
    fireEvent.blur(exact);
    act(() => vi.advanceTimersByTime(350));
    expect(onChange.mock.calls.at(-1)).toEqual([70]);
  });

  it('previews the chosen value against the metrics and shows the cap while learning', () => {
    const metrics = makeMetrics({}, { 95: [3, 0] });
    const { rerender } = render(<ThresholdSlider value={95} disabled={false} metrics={metrics} calibrated={false} onChange={() => {}} />);
    expect(screen.getByText(/^At 95%/)).toHaveTextContent('stop at 90%, so only rule matches clear it.');
    expect(screen.getByText('capped')).toBeInTheDocument();
    rerender(<ThresholdSlider value={95} disabled={false} metrics={metrics} calibrated onChange={() => {}} />);
    expect(screen.getByText(/^At 95%/)).not.toHaveTextContent('stop at 90%');
    expect(screen.getByText('calibrated')).toBeInTheDocument();
  });
});

describe('effectiveness panel', () => {
  it('reads "-" for the acceptance and changed shares without reviews', () => {
    render(<EffectivenessPanel metrics={makeMetrics({ reviewed: 0, accepted: 0, changed: 0, rejected: 0 })} status={null} />);
    const card = (label: string) => screen.getByText(label).parentElement!;
    expect(card('Acceptance')).toHaveTextContent('Acceptance-0 of 0 reviews');
    expect(card('Changed')).toHaveTextContent('Changed-0 changed · 0 rejected');
    expect(card('Auto-approved')).toHaveTextContent('Auto-approved40%12 of 30 decided entries');
  });

  it('shows who decided, and the hovered tier instead of the total', () => {
    render(<EffectivenessPanel metrics={makeMetrics({ tiers: { rule: 3, personal: 0, model: 1 } })} status={null} />);
    expect(screen.queryByRole('img', { name: /^Personal/ })).toBeNull();
    const rules = screen.getByRole('img', { name: 'Rules: 3 decisions' });
    expect(screen.getByRole('img', { name: 'Model: 1 decision' })).toBeInTheDocument();
    expect(screen.getByText('of 4 decisions')).toBeInTheDocument();
    fireEvent.mouseEnter(rules);
    expect(screen.getByText('Rules: 3 decisions')).toBeInTheDocument();
    expect(screen.getByRole('img', { name: 'Model: 1 decision' })).toHaveStyle({ opacity: '0.35' });
  });

  it('says when nothing was decided or charted', () => {
    render(<EffectivenessPanel metrics={makeMetrics({ days: 7, tiers: { rule: 0, personal: 0, model: 0 } })} status={null} />);
    expect(screen.getByText('No decisions in this period yet.')).toBeInTheDocument();
    expect(
      screen.getByText("No reviewed model suggestions in the last 7 days yet. Rule matches are certain, so they aren't charted."),
    ).toBeInTheDocument();
    expect(screen.queryByText(/avg gap/)).toBeNull();
  });

  it('charts the bins with a hover tooltip and a table for screen readers', () => {
    const bins = [
      { lo: 0.6, hi: 0.7, count: 4, predicted: 0.65, actual: 0.5 },
      { lo: 0.9, hi: 1, count: 16, predicted: 0.94, actual: 0.875 },
    ];
    const { container } = render(
      <EffectivenessPanel metrics={makeMetrics({ calibration: { bins, samples: 20, expectedError: 0.084, history: [] } })} status={null} />,
    );
    expect(screen.getByText('avg gap 8 pts')).toBeInTheDocument();
    expect(screen.getByRole('img', { name: 'Calibration: displayed confidence against actual accept rate' })).toBeInTheDocument();
    const dots = [...container.querySelectorAll('[data-bin] circle:first-child')].map((c) => Number(c.getAttribute('r')));
    expect(dots).toEqual([6.5, 9]);
    fireEvent.mouseEnter(container.querySelector('[data-bin="0.9"] circle:last-child')!);
    expect(screen.getByRole('tooltip')).toHaveTextContent('Shown 90%–100%16 suggestions · 88% accepted');
    expect(container.querySelector('[data-bin="0.6"] circle')).toHaveAttribute('fill-opacity', '0.35');
    const table = screen.getByRole('table', { name: 'Calibration by shown confidence' });
    expect(
      within(table)
        .getAllByRole('row')
        .map((r) => r.textContent),
    ).toEqual(['ShownSuggestionsAverage shownAccepted', '60%–70%465%50%', '90%–100%1694%88%']);
  });
});

describe('personal model panel', () => {
  it.each<[string, Partial<AiStatus> | null, string, boolean]>([
    ['idle', { retrain: 'idle', sidecar: 'running' }, 'Retrain now', true],
    ['no status yet', null, 'Retrain now', true],
    ['queued', { retrain: 'queued' }, 'Retrain queued…', false],
    ['running', { retrain: 'running' }, 'Retraining…', false],
    ['sidecar unavailable', { retrain: 'idle', sidecar: 'unavailable' }, 'Retrain now', false],
  ])('retrain button while %s', (_, status, label, enabled) => {
    const onRetrain = vi.fn();
    render(<PersonalModelPanel metrics={makeMetrics()} status={status && makeAiStatus(status)} onRetrain={onRetrain} />);
    const button = screen.getByRole('button', { name: label });
    fireEvent.click(button);
    expect(onRetrain).toHaveBeenCalledTimes(enabled ? 1 : 0);
  });

  it('counts new reviews and shows the retrain note', () => {
    const metrics = makeMetrics({ models: { category: [], project: [], newLabels: 1, retrainAfter: 20 } });
    render(
      <PersonalModelPanel
        metrics={metrics}
        status={makeAiStatus({ retrainNote: 'Retrain due, waiting for this computer to be idle' })}
        onRetrain={() => {}}
      />,
    );
    expect(screen.getByText('Category model: not trained yet')).toBeInTheDocument();
    expect(screen.getByText(/after 20 new reviews or nightly/)).toHaveTextContent('1 new review since the last training.');
    expect(screen.getByRole('status')).toHaveTextContent('Retrain due, waiting for this computer to be idle');
  });
});

describe('energy', () => {
  it('replaces the view with an event for its own window and reloads for another', async () => {
    const bridge = installMockBridge({ get_energy_summary: (a) => makeEnergy({ windowDays: a.days as number, samplesCount: 1 }) });
    const { result } = renderHook(() => useEnergySummary(7));
    await waitFor(() => expect(result.current.summary?.samplesCount).toBe(1));
    bridge.emit('energy-changed', makeEnergy({ windowDays: 30, samplesCount: 99 }));
    await waitFor(() => expect(bridge.calls('get_energy_summary')).toHaveLength(2));
    expect(result.current.summary?.samplesCount).toBe(1);
    bridge.emit('energy-changed', makeEnergy({ windowDays: 7, samplesCount: 42 }));
    expect(result.current.summary?.samplesCount).toBe(42);
    expect(bridge.calls('get_energy_summary')).toHaveLength(2);
  });

  it('keeps the newest window when an older reply arrives late', async () => {
    const replies = new Map<number, (s: unknown) => void>();
    installMockBridge({ get_energy_summary: (a) => new Promise((done) => replies.set(a.days as number, done)) });
    const { result, rerender } = renderHook(({ days }) => useEnergySummary(days), { initialProps: { days: 7 } });
    rerender({ days: 30 });
    await waitFor(() => expect(replies.size).toBe(2));
    await act(async () => replies.get(30)!(makeEnergy({ windowDays: 30 })));
    await act(async () => replies.get(7)!(makeEnergy({ windowDays: 7 })));
    expect(result.current.summary?.windowDays).toBe(30);
    expect(result.current.loading).toBe(false);
  });

  it('shows the summary with fixed decimals', () => {
    render(
      <EnergyPanel
        summary={makeEnergy({ onBattery: true, currentBatteryPct: 63.6, currentImpact: 'odd' })}
        loading={false}
        selectedDays={1}
        onRangeChange={() => {}}
        onReset={async () => {}}
      />,
    );
    expect(screen.getByText('Low')).toBeInTheDocument();
    expect(screen.getByText('1.23 W')).toBeInTheDocument();
    expect(screen.getByText(/^Running on battery \(64%\) · /)).toBeInTheDocument();
    expect(screen.getByText('~0.13%')).toBeInTheDocument();
    expect(screen.getByText('~87.5 mWh')).toBeInTheDocument();
    expect(screen.getByText('Measured over the last 24 hours')).toBeInTheDocument();
    expect(screen.getByText('Ambient tracking:')).toHaveTextContent('87.7%');
    expect(screen.getByText('12.3s CPU')).toBeInTheDocument();
  });

  it.each([
    ['succeeds', () => Promise.resolve()],
    ['fails', () => Promise.reject(new Error('database is locked'))],
  ])('closes the reset confirmation when the reset %s', async (_, onReset) => {
    const reset = vi.fn(onReset);
    render(<EnergyPanel summary={makeEnergy()} loading={false} selectedDays={7} onRangeChange={() => {}} onReset={reset} />);
    fireEvent.click(screen.getByRole('button', { name: 'Reset benchmark…' }));
    const dialog = screen.getByRole('alertdialog', { name: 'Reset energy telemetry?' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Reset telemetry' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(reset).toHaveBeenCalledTimes(1);
  });

  it('offers no reset without samples and tells loading from no data', () => {
    const { rerender } = render(
      <EnergyPanel
        summary={makeEnergy({ samplesCount: 0 })}
        loading={false}
        selectedDays={7}
        onRangeChange={() => {}}
        onReset={async () => {}}
      />,
    );
    expect(screen.getByRole('button', { name: 'Reset benchmark…' })).toBeDisabled();
    rerender(<EnergyPanel summary={null} loading selectedDays={7} onRangeChange={() => {}} onReset={async () => {}} />);
    expect(screen.getByText('Loading energy & battery telemetry…')).toBeInTheDocument();
    rerender(<EnergyPanel summary={null} loading={false} selectedDays={7} onRangeChange={() => {}} onReset={async () => {}} />);
    expect(screen.getByText('No energy telemetry recorded yet.')).toBeInTheDocument();
  });
});
