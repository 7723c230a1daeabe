import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { resize_reminder_panel } from '../foundation/commands';
import { useBreakState } from '../foundation/hooks';
import { useSettings } from '../foundation/settings';
import { BreakTile } from './BreakTile';
import type { Menu } from './menus';
import { cardFor } from './model';
import { ReminderCard } from './ReminderCard';
import { Nudge, StopwatchReminderCard, WelcomeCard } from './SmallCards';

// No shadow: the window is the card's size, and a shadow would show only as
// dark squares cut off at the card's rounded corners.
const frame = 'relative rounded-xl border border-line-strong bg-panel p-3';

/** Reports the smallest rectangle holding the card and its open menu whenever it changes. */
function useReportedSize(drawn: boolean) {
  const cardRef = useRef<HTMLDivElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const sent = useRef('');
  useLayoutEffect(() => {
    if (!drawn || !cardRef.current) {
      sent.current = '';
      return;
    }
    const rects = [cardRef.current, menuRef.current].filter((e): e is HTMLDivElement => e !== null).map((e) => e.getBoundingClientRect());
    const left = Math.min(...rects.map((r) => r.left));
    const top = Math.min(...rects.map((r) => r.top));
    const width = Math.ceil(Math.max(...rects.map((r) => r.right)) - left);
    const height = Math.ceil(Math.max(...rects.map((r) => r.bottom)) - top);
    const key = `${left},${top},${width},${height}`;
    if (key === sent.current) return;
    sent.current = key;
    resize_reminder_panel(width, height).catch((e) => console.error('break action failed', e));
  });
  return { cardRef, menuRef };
}

/** The floating reminder: one card for the current break state, sized to fit exactly. */
export function ReminderPanelView() {
  const { state, now } = useBreakState();
  const { settings } = useSettings();
  const [menu, setMenu] = useState<Menu>(null);
  const [collapse, setCollapse] = useState<{ id: string | null; collapsed: boolean }>({ id: null, collapsed: false });
  const upward = settings.notificationPlacement === 'bottomLeft' || settings.notificationPlacement === 'bottomRight';
  const card = cardFor(state);
  const { cardRef, menuRef } = useReportedSize(card !== null);

  useEffect(() => {
    if (state.phase !== 'due') setMenu(null);
  }, [state.phase]);

  let body = null;
  if (card?.kind === 'stopwatch')
    body = (
      <div ref={cardRef} className={`${frame} w-[300px]`}>
        <StopwatchReminderCard stopwatch={card.stopwatch} now={now} />
      </div>
    );
  else if (card?.kind === 'reminder')
    body = (
      <div ref={cardRef} className={`${frame} w-[360px]`}>
        <ReminderCard reminder={card.reminder} now={now} menu={menu} onMenu={setMenu} upward={upward} menuRef={menuRef} />
      </div>
    );
  else if (card?.kind === 'nudge')
    body = (
      <div ref={cardRef} className="w-[190px]">
        <Nudge reminder={card.reminder} />
      </div>
    );
  else if (card?.kind === 'tile') {
    const id = card.current.id ?? null;
    const collapsed = collapse.collapsed && collapse.id === id;
    body = (
      <div ref={cardRef} className={`${frame} ${collapsed ? 'max-w-[220px] rounded-full px-3 py-1.5' : 'w-[280px]'}`}>
        <BreakTile current={card.current} now={now} collapsed={collapsed} onToggle={() => setCollapse({ id, collapsed: !collapsed })} />
      </div>
    );
  } else if (card?.kind === 'welcome')
    body = (
      <div ref={cardRef} className={`${frame} w-[300px]`}>
        <WelcomeCard current={card.current} />
      </div>
    );

  return (
    <div data-testid="reminder-page" className={`fixed inset-0 flex justify-end ${upward ? 'items-end' : 'items-start'}`}>
      {body}
    </div>
  );
}
