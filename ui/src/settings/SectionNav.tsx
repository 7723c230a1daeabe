// The settings page's list of sections, the advanced ones folded under
// "Advanced settings".
import { isAdvanced, SECTIONS, type SectionId } from './sections';

export function SectionNav({
  active,
  advancedOpen,
  onSelect,
  onToggleAdvanced,
}: {
  active: SectionId;
  advancedOpen: boolean;
  onSelect: (id: SectionId) => void;
  onToggleAdvanced: () => void;
}) {
  const navItem = (id: SectionId, label: string) => (
    <li key={id}>
      <button
        type="button"
        aria-current={active === id ? 'true' : undefined}
        onClick={() => onSelect(id)}
        className={`w-full rounded-md px-3 py-1.5 text-left text-sm ${
          active === id ? 'bg-accent-soft text-fg-strong' : 'text-fg-muted hover:bg-surface hover:text-fg-strong'
        }`}
      >
        {label}
      </button>
    </li>
  );
  return (
    <nav aria-label="Settings sections" className="w-52 shrink-0 overflow-y-auto border-r border-line px-3 py-5">
      <ul className="space-y-0.5">
        {SECTIONS.filter((s) => !isAdvanced(s.id)).map((s) => navItem(s.id, s.label))}
        <li>
          <button
            type="button"
            aria-expanded={advancedOpen}
            onClick={onToggleAdvanced}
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
  );
}
