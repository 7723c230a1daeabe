// The settings page's position: the section chosen from the list, the route
// or a reveal scrolls into view (and is held there while sections above it
// grow, until the user scrolls by hand); otherwise the scroll spy marks the
// section in view. Choosing an advanced section opens the advanced list.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useMediaQuery } from '../foundation/hooks';
import type { Route } from '../main/routes';
import { activeSection, isAdvanced, isSection, SECTIONS, type SectionId } from './sections';

const SCROLL_OFFSET = 16;
const ANCHOR_MS = 3000;

/** Where a route sends the page: its section, or the overview for "updates" and a new reveal. */
function routeTarget(section: unknown): SectionId | null {
  if (section === 'updates') return 'overview';
  if (isSection(section) && section !== 'overview') return section;
  return null;
}

export function useSectionScroll(route: Route) {
  const reducedMotion = useMediaQuery('(prefers-reduced-motion: reduce)');
  const [active, setActive] = useState<SectionId>('overview');
  const [advancedOpen, setAdvancedOpen] = useState(false);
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

  return { active, advancedOpen, pageRef, contentRef, select, onScroll, toggleAdvanced };
}
