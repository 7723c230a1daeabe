// Settings: one scrolling page of sections beside their list; each section
// reports its own errors into the one banner at the top.
import { useMemo, useState } from 'react';
import { useAiStatus } from '../ai/hooks';
import { useBreakStateValue, useUpdateStatus } from '../foundation/hooks';
import { shortcutLabel } from '../foundation/platform';
import { useSettings } from '../foundation/settings';
import { ErrorBanner } from '../shared/controls/basic';
import type { ScreenProps } from '../main/screens';
import { AiSection, EnergySection, SuggestionsSection, useMetricsWindow } from './AiSections';
import { AppearanceSection, DataSection, GeneralSection } from './General';
import { NotificationsSection } from './Notifications';
import { OverviewSection } from './Overview';
import { SectionNav } from './SectionNav';
import { SECTIONS, type SectionId } from './sections';
import { TrackingSection } from './Tracking';
import { useSectionScroll } from './useSectionScroll';

function useAreaErrors() {
  const [errors, setErrors] = useState<Partial<Record<SectionId, string | null>>>({});
  const setters = useMemo(() => {
    const make = (id: SectionId) => (text: string | null) => setErrors((e) => (e[id] === text ? e : { ...e, [id]: text }));
    return Object.fromEntries(SECTIONS.map((s) => [s.id, make(s.id)])) as Record<SectionId, (t: string | null) => void>;
  }, []);
  return { errors, setters };
}

export function SettingsScreen({ route }: ScreenProps) {
  const { error: settingsError } = useSettings();
  const update = useUpdateStatus();
  const breakState = useBreakStateValue();
  const aiStatus = useAiStatus();
  const metricsWindow = useMetricsWindow();
  const { errors, setters } = useAreaErrors();
  const { active, advancedOpen, pageRef, contentRef, select, onScroll, toggleAdvanced } = useSectionScroll(route);

  const alert = settingsError ?? errors[active] ?? null;

  return (
    <div className="flex h-full font-sans" data-screen="settings">
      <SectionNav active={active} advancedOpen={advancedOpen} onSelect={select} onToggleAdvanced={toggleAdvanced} />
      <div ref={pageRef} onScroll={onScroll} className="relative min-w-0 flex-1 overflow-y-auto" data-testid="settings-page">
        <div ref={contentRef} className="mx-auto max-w-3xl px-8 py-6">
          <header className="mb-4 flex items-end gap-4">
            <div>
              <h1 className="text-2xl font-semibold text-fg-strong">Settings</h1>
              <p className="text-sm text-fg-soft">Preferences save automatically</p>
            </div>
            <span className="ml-auto text-xs text-fg-faint">{shortcutLabel(',')} opens this</span>
          </header>
          {alert && (
            <div className="sticky top-2 z-10 mb-4">
              <ErrorBanner text={alert} />
            </div>
          )}
          <OverviewSection update={update} onError={setters.overview} />
          <AppearanceSection />
          <GeneralSection onError={setters.general} />
          <TrackingSection />
          <SuggestionsSection status={aiStatus} metrics={metricsWindow.metrics} />
          <DataSection onError={setters.data} />
          <NotificationsSection breakState={breakState} onError={setters.notifications} />
          <AiSection status={aiStatus} metricsWindow={metricsWindow} onError={setters.ai} />
          <EnergySection onError={setters.advanced} />
          <div style={{ height: '40vh' }} aria-hidden />
        </div>
      </div>
    </div>
  );
}
