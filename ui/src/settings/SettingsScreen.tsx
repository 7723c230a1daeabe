import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useAiStatus } from '../ai/hooks';
import { useBreakStateValue, useMediaQuery, useUpdateStatus } from '../foundation/hooks';
import { shortcutLabel } from '../foundation/platform';
import { useSettings } from '../foundation/settings';
import { ErrorBanner } from '../shared/controls/basic';
import type { ScreenProps } from '../main/screens';
import { AiSection, EnergySection, SuggestionsSection, useMetricsWindow } from './AiSections';
import { AppearanceSection, DataSection, GeneralSection } from './General';
import { NotificationsSection } from './Notifications';
import { OverviewSection } from './Overview';
import { activeSection, isAdvanced, isSection, SECTIONS, type SectionId } from './sections';
import { TrackingSection } from './Tracking';

const SCROLL_OFFSET = 16;
const ANCHOR_MS = 3000;

/** Where a route sends the page: its section, or the overview for "updates" and a new reveal. */
export function routeTarget(section: unknown): SectionId | null {
  if (section === 'updates') return 'overview';
  if (isSection(section) && section !== 'overview') return section;
  return null;
}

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
  const reducedMotion = useMediaQuery('(prefers-reduced-motion: reduce)');
  const [active, setActive] = useState<SectionId>('overview');
  const [advancedOpen, setAdvancedOpen] = useState(false);
  const { errors, setters } = useAreaErrors();
  const pageRef = useRef<HTMLDivElement>(null);
  // While the page scrolls to a chosen section, the scroll spy waits for it to arrive.
  const scrolling = useRef<{ top: number; until: number } | null>(null);
  // Sections above the chosen one may still grow once their data arrives; until the user
  // scrolls by hand, the chosen section is kept where it was put.
  const anchor = useRef<{ id: SectionId; until: number } | null>(null);
  const contentRef = useRef<HTMLDivElement>(null);

  const scrollTo = useCallback(
    (id: SectionId, instant = false) => {
      const page = pageRef.current;
      const el = page?.querySelector<HTMLElement>(`[data-section="${id}"]`);
      if (!page || !el) return;
      const wanted = el.getBoundingClientRect().top - page.getBoundingClientRect().top + page.scrollTop - SCROLL_OFFSET;
      const top = Math.min(Math.max(0, wanted), page.scrollHeight - page.clientHeight);
      const now = performance.now();
      scrolling.current = { top, until: now + 2000 };
      if (!instant) anchor.current = { id, until: now + ANCHOR_MS };
      page.scrollTo({ top, behavior: reducedMotion || instant ? 'auto' : 'smooth' });
    },
    [reducedMotion],
  );

  useEffect(() => {
    const content = contentRef.current;
    const page = pageRef.current;
    if (!content || !page || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      const held = anchor.current;
      if (!held) return;
      if (performance.now() > held.until) anchor.current = null;
      else scrollTo(held.id, true);
    });
    observer.observe(content);
    const release = () => {
      anchor.current = null;
    };
    page.addEventListener('wheel', release, { passive: true });
    page.addEventListener('touchstart', release, { passive: true });
    page.addEventListener('keydown', release);
    page.addEventListener('pointerdown', release);
    return () => {
      observer.disconnect();
      page.removeEventListener('wheel', release);
      page.removeEventListener('touchstart', release);
      page.removeEventListener('keydown', release);
      page.removeEventListener('pointerdown', release);
    };
  }, [scrollTo]);

  const select = (id: SectionId) => {
    setActive(id);
    if (isAdvanced(id)) setAdvancedOpen(true);
    scrollTo(id);
  };

  // The route's section (or a new reveal of the updates) scrolls there.
  useEffect(() => {
    const target = route.reveal ? 'overview' : routeTarget(route.section);
    if (!target) return;
    setActive(target);
    if (isAdvanced(target)) setAdvancedOpen(true);
    // Wait one frame so that the sections are laid out.
    const frame = requestAnimationFrame(() => scrollTo(target));
    return () => cancelAnimationFrame(frame);
  }, [route.section, route.reveal, scrollTo]);

  const onScroll = () => {
    const page = pageRef.current;
    if (!page) return;
    const target = scrolling.current;
    if (target) {
      const arrived = Math.abs(page.scrollTop - target.top) < 2;
      if (arrived || performance.now() > target.until) scrolling.current = null;
      return;
    }
    const pageTop = page.getBoundingClientRect().top;
    const rects = SECTIONS.map((s) => {
      const r = page.querySelector(`[data-section="${s.id}"]`)?.getBoundingClientRect();
      return { id: s.id as SectionId, top: (r?.top ?? 0) - pageTop, bottom: (r?.bottom ?? 0) - pageTop };
    });
    const atBottom = page.scrollTop + page.clientHeight >= page.scrollHeight - 2;
    const next = activeSection(rects, page.clientHeight, atBottom, active);
    if (next !== active) {
      setActive(next);
      if (isAdvanced(next)) setAdvancedOpen(true);
    }
  };

  const toggleAdvanced = () => {
    const open = !advancedOpen;
    setAdvancedOpen(open);
    if (open && !isAdvanced(active)) select('ai');
  };

  const alert = settingsError ?? errors[active] ?? null;
  const navItem = (id: SectionId, label: string) => (
    <li key={id}>
      <button
        type="button"
        aria-current={active === id ? 'true' : undefined}
        onClick={() => select(id)}
        className={`w-full rounded-md px-3 py-1.5 text-left text-sm ${
          active === id ? 'bg-accent-soft text-fg-strong' : 'text-fg-muted hover:bg-surface hover:text-fg-strong'
        }`}
      >
        {label}
      </button>
    </li>
  );

  return (
    <div className="flex h-full font-sans" data-screen="settings">
      <nav aria-label="Settings sections" className="w-52 shrink-0 overflow-y-auto border-r border-line px-3 py-5">
        <ul className="space-y-0.5">
          {SECTIONS.filter((s) => !isAdvanced(s.id)).map((s) => navItem(s.id, s.label))}
          <li>
            <button
              type="button"
              aria-expanded={advancedOpen}
              onClick={toggleAdvanced}
              className="mt-2 flex w-full items-center gap-1 rounded-md px-3 py-1.5 text-left text-xs tracking-wide text-fg-soft uppercase hover:text-fg"
            >
              <span aria-hidden className={`transition-transform ${advancedOpen ? 'rotate-90' : ''}`}>
                ›
              </span>
              Advanced settings
            </button>
            {advancedOpen && (
              <ul className="ml-2 space-y-0.5">{SECTIONS.filter((s) => isAdvanced(s.id)).map((s) => navItem(s.id, s.label))}</ul>
            )}
          </li>
        </ul>
      </nav>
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
