// Client, project and category filters of the timesheet, as check-box lists in popovers.
import { useEffect, useRef, useState } from 'react';
import type { Category, Client, Project } from '../foundation/types';
import { ColourDot } from '../shared/controls/basic';
import { colourOf } from './labels';
import { filterCount, type SheetFilters } from './sheet';
import { Button } from '../shared/controls/Button';

type ListKey = keyof SheetFilters;
interface Option {
  value: string;
  label: string;
  colour?: string;
}

const GHOST = 'var(--fg-ghost)';
const byName = <T extends { name: string }>(items: T[]) => [...items].sort((a, b) => a.name.localeCompare(b.name));

const SECTIONS: { key: ListKey; title: string }[] = [
  { key: 'clientIds', title: 'Clients' },
  { key: 'projectIds', title: 'Projects' },
  { key: 'categoryIds', title: 'Categories' },
];

export function FilterBar({
  filters,
  clients,
  projects,
  categories,
  onChange,
}: {
  filters: SheetFilters | undefined;
  clients: Client[];
  projects: Project[];
  categories: Category[];
  onChange: (filters: SheetFilters | undefined) => void;
}) {
  const [open, setOpen] = useState<ListKey | 'all' | null>(null);
  const bar = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const press = (e: PointerEvent) => {
      if (!bar.current?.contains(e.target as Node)) setOpen(null);
    };
    const key = (e: KeyboardEvent) => e.key === 'Escape' && setOpen(null);
    document.addEventListener('pointerdown', press);
    document.addEventListener('keydown', key);
    return () => {
      document.removeEventListener('pointerdown', press);
      document.removeEventListener('keydown', key);
    };
  }, [open]);

  const options: Record<ListKey, Option[]> = {
    clientIds: [...byName(clients).map((c) => ({ value: c.id, label: c.name })), { value: 'none', label: 'No client' }],
    projectIds: [
      ...byName(projects).map((p) => ({ value: p.id, label: p.name, colour: colourOf(p, '') || undefined })),
      { value: 'none', label: 'No project', colour: GHOST },
    ],
    categoryIds: [
      ...categories.filter((c) => !c.archived).map((c) => ({ value: c.id, label: c.name, colour: colourOf(c, '') || undefined })),
      { value: 'none', label: 'Uncategorized', colour: GHOST },
    ],
  };
  const toggle = (key: ListKey, value: string, on: boolean) => {
    const list = filters?.[key] ?? [];
    onChange({ ...filters, [key]: on ? [...list, value] : list.filter((v) => v !== value) });
  };
  const section = (key: ListKey, title: string) => (
    <fieldset key={key} className="min-w-0 flex-1">
      <legend className="mb-1 text-xs font-medium text-fg-muted">{title}</legend>
      <div className="flex max-h-[14rem] flex-col gap-0.5 overflow-y-auto">
        {options[key].map((o) => (
          <label key={o.value} className="flex items-center gap-2 rounded px-1 py-0.5 text-sm hover:bg-surface">
            <input
              type="checkbox"
              checked={filters?.[key]?.includes(o.value) ?? false}
              onChange={(e) => toggle(key, o.value, e.target.checked)}
            />
            {o.colour && <ColourDot colour={o.colour} />}
            <span className="truncate">{o.label}</span>
          </label>
        ))}
      </div>
    </fieldset>
  );
  const badge = (n: number) => n > 0 && <span className="ml-1 rounded-full bg-accent px-1.5 text-[0.625rem] text-accent-fg">{n}</span>;
  const popover = 'absolute top-full left-0 z-20 mt-1 rounded-md border border-line bg-panel p-3 shadow-lg';
  const total = filterCount(filters);

  return (
    <div ref={bar} className="flex items-center gap-2 px-6 pb-3">
      <div className="relative">
        <Button
          variant="plain"
          size="sm"
          className="relative"
          aria-expanded={open === 'all'}
          onClick={() => setOpen(open === 'all' ? null : 'all')}
        >
          Filters{badge(total)}
        </Button>
        {open === 'all' && <div className={`${popover} flex w-[40rem] gap-4`}>{SECTIONS.map((s) => section(s.key, s.title))}</div>}
      </div>
      {SECTIONS.map((s) => (
        <div key={s.key} className="relative">
          <Button
            variant="plain"
            size="sm"
            className="relative"
            aria-expanded={open === s.key}
            onClick={() => setOpen(open === s.key ? null : s.key)}
          >
            {s.title}
            {badge(filters?.[s.key]?.length ?? 0)}
          </Button>
          {open === s.key && <div className={`${popover} w-[15rem]`}>{section(s.key, s.title)}</div>}
        </div>
      ))}
      {total > 0 && (
        <Button variant="ghost" size="bare" className="text-sm" onClick={() => onChange(undefined)}>
          Clear
        </Button>
      )}
    </div>
  );
}
