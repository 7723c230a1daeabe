import type { ReactNode } from 'react';
import { Tooltip } from '../shared/controls/Tooltip';
import { Icon, type IconName } from './Icon';
import type { RouteName } from './routes';

interface Item {
  label: string;
  route: RouteName;
  icon: IconName;
}

export const SIDEBAR_GROUPS: { title: string; items: Item[] }[] = [
  {
    title: 'Track',
    items: [
      { label: 'Calendar', route: 'calendar', icon: 'calendar' },
      { label: 'My Timesheet', route: 'timesheet', icon: 'timesheet' },
      { label: 'Apps', route: 'apps', icon: 'apps' },
    ],
  },
  {
    title: 'Analyze',
    items: [
      { label: 'Time Entries', route: 'entries', icon: 'entries' },
      { label: 'Timesheets', route: 'timesheets', icon: 'timesheets' },
    ],
  },
  {
    title: 'Work',
    items: [
      { label: 'Projects', route: 'projects', icon: 'projects' },
      { label: 'Clients', route: 'clients', icon: 'clients' },
      { label: 'Invoices', route: 'invoices', icon: 'invoices' },
    ],
  },
  { title: 'Manual', items: [{ label: 'Stopwatches', route: 'timers', icon: 'timers' }] },
];

function NavButton({
  label,
  icon,
  active,
  collapsed,
  onClick,
  badge,
}: {
  label: string;
  icon: IconName;
  active: boolean;
  collapsed: boolean;
  onClick: () => void;
  badge?: ReactNode;
}) {
  const button = (
    <button
      type="button"
      aria-label={label}
      aria-current={active ? 'page' : undefined}
      onClick={onClick}
      className={`relative flex w-full items-center gap-2.5 rounded-md px-2.5 py-1.5 text-left text-[0.8125rem] ${
        active ? 'bg-accent-soft text-fg-strong' : 'text-fg-muted hover:bg-surface hover:text-fg-strong'
      } ${collapsed ? 'justify-center' : ''}`}
    >
      <span className={active ? 'text-accent-text' : ''}>
        <Icon name={icon} />
      </span>
      {!collapsed && <span className="truncate">{label}</span>}
      {badge}
    </button>
  );
  return collapsed ? (
    <Tooltip text={label} side="right">
      {button}
    </Tooltip>
  ) : (
    button
  );
}

export function Sidebar({
  collapsed,
  current,
  onNavigate,
  pendingCount,
  footer,
  updateVersion,
  onUpdate,
  settingsActive,
  onSettings,
}: {
  collapsed: boolean;
  current: RouteName;
  onNavigate: (name: RouteName) => void;
  pendingCount: number;
  footer: ReactNode;
  updateVersion: string | null;
  onUpdate: () => void;
  settingsActive: boolean;
  onSettings: () => void;
}) {
  const pendingBadge =
    pendingCount > 0 &&
    (collapsed ? (
      <span aria-label={`${pendingCount} pending`} className="absolute top-1 right-1 size-1.5 rounded-full bg-review" />
    ) : (
      <span className="ml-auto rounded-full bg-review/20 px-1.5 text-[0.6875rem] text-review">{pendingCount}</span>
    ));
  return (
    <nav
      aria-label="Screens"
      data-collapsed={collapsed ? 'true' : 'false'}
      className="flex shrink-0 flex-col border-r border-line bg-rail transition-[width] duration-150"
      style={{ width: collapsed ? 56 : 224 }}
    >
      <div className="flex-1 overflow-y-auto px-2 py-3">
        {SIDEBAR_GROUPS.map((g) => (
          <div key={g.title} className="mb-3">
            {!collapsed && <div className="px-2.5 pb-1 text-[0.625rem] tracking-widest text-fg-faint uppercase">{g.title}</div>}
            <div className="space-y-0.5">
              {g.items.map((item) => (
                <NavButton
                  key={item.route}
                  label={item.label}
                  icon={item.icon}
                  active={current === item.route}
                  collapsed={collapsed}
                  onClick={() => onNavigate(item.route)}
                  badge={item.route === 'calendar' ? pendingBadge : undefined}
                />
              ))}
            </div>
          </div>
        ))}
      </div>
      <div className="space-y-1 border-t border-line p-2">
        {updateVersion && (
          <Tooltip text={`Hourlark ${updateVersion} is available`} side="right">
            <button
              type="button"
              onClick={onUpdate}
              className={`flex w-full items-center gap-2.5 rounded-md bg-accent-soft px-2.5 py-1.5 text-[0.8125rem] text-accent-text ${
                collapsed ? 'justify-center' : ''
              }`}
            >
              <Icon name="update" />
              {!collapsed && 'Update available'}
            </button>
          </Tooltip>
        )}
        <NavButton label="Settings" icon="settings" active={settingsActive} collapsed={collapsed} onClick={onSettings} />
        {footer}
      </div>
    </nav>
  );
}
