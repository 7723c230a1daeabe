// The settings page's sections, in page order, and the scroll-spy rule.

export const SECTIONS = [
  { id: 'overview', label: 'Overview' },
  { id: 'appearance', label: 'Appearance' },
  { id: 'general', label: 'General' },
  { id: 'tracking', label: 'Tracking & work' },
  { id: 'suggestions', label: 'Suggestions' },
  { id: 'data', label: 'Data & storage' },
  { id: 'notifications', label: 'Notifications' },
  { id: 'ai', label: 'AI', advanced: true },
  { id: 'advanced', label: 'Battery & Energy', advanced: true },
] as const;

export type SectionId = (typeof SECTIONS)[number]['id'];
export const isAdvanced = (id: SectionId) => id === 'ai' || id === 'advanced';
export const isSection = (id: unknown): id is SectionId => SECTIONS.some((s) => s.id === id);

/**
 * The active section while scrolling: the topmost section that reaches into
 * the band from 12 % below the top of the page to 76 % above its bottom; at
 * the very bottom the last section; with none in the band, the previous one.
 */
export function activeSection(
  rects: { id: SectionId; top: number; bottom: number }[],
  viewportHeight: number,
  atBottom: boolean,
  previous: SectionId,
): SectionId {
  if (rects.length === 0) return previous;
  if (atBottom) return rects[rects.length - 1].id;
  const bandTop = viewportHeight * 0.12;
  const bandBottom = viewportHeight * (1 - 0.76);
  return rects.find((r) => r.top < bandBottom && r.bottom > bandTop)?.id ?? previous;
}

/** Release notes cleaned for plain display. */
export function cleanNotes(notes: string): string {
  const text = notes
    .split('\n')
    .filter((line) => !/^##\s*\[[^\]]*\]/.test(line.trim()))
    .map((line) =>
      line
        .replace(/^#+\s*/, '')
        .replace(/\*\*/g, '')
        .replace(/^(\s*)[-*]\s+/, '$1• '),
    )
    .join('\n')
    .trim();
  return text || 'No release notes.';
}
