import { useRef, type Ref } from 'react';
import { open_break_settings, pause_break_reminders, skip_break, snooze_break, start_break } from '../foundation/commands';
import type { BreakReminder } from '../foundation/types';
import { SNOOZE_CHOICES } from '../shared/breakText';
import { addDays, startOfDay } from '../shared/dates';
import { act } from './act';
import { CardMenu, MenuItem, type Menu } from './menus';
import { reminderButtons, reminderTitle, SCHEDULED_SNOOZE_MINUTES, workedText } from './model';
import { Button } from '../shared/controls/Button';

const HOUR = 3_600_000;

/** A due break: start it, snooze it, skip it, or pause reminders from the "More options" menu. */
export function ReminderCard({
  reminder,
  now,
  menu,
  onMenu,
  upward,
  menuRef,
}: {
  reminder: BreakReminder;
  now: number;
  menu: Menu;
  onMenu: (menu: Menu) => void;
  upward: boolean;
  menuRef: Ref<HTMLDivElement>;
}) {
  const split = useRef<HTMLDivElement>(null);
  const labels = reminderButtons(reminder);
  const worked = workedText(reminder);
  const toggle = (m: Exclude<Menu, null>) => onMenu(menu === m ? null : m);
  const choose = (request: () => Promise<unknown>) => {
    onMenu(null);
    act(request);
  };
  return (
    <>
      <div className="text-sm font-semibold text-fg-strong">{reminderTitle(reminder)}</div>
      {worked && <div className="mt-0.5 text-xs text-fg-soft">{worked}</div>}
      {reminder.message && <div className="mt-1 text-xs text-fg">{reminder.message}</div>}
      <div className="mt-3 flex items-center gap-1.5">
        <Button variant="primary" size="xs" onClick={() => act(start_break)}>
          {labels.start}
        </Button>
        {labels.snooze &&
          (labels.split ? (
            <div ref={split} className="inline-flex">
              <Button variant="plain" size="xs" className="rounded-r-none" onClick={() => act(() => snooze_break(reminder.snoozeMinutes))}>
                {labels.snooze}
              </Button>
              <Button
                variant="plain"
                size="xs"
                className="rounded-l-none border-l-0 px-1.5"
                aria-label="Choose snooze length"
                aria-expanded={menu === 'snooze'}
                onClick={() => toggle('snooze')}
              >
                ▾
              </Button>
            </div>
          ) : (
            <Button variant="plain" size="xs" onClick={() => act(() => snooze_break(SCHEDULED_SNOOZE_MINUTES))}>
              {labels.snooze}
            </Button>
          ))}
        <Button variant="plain" size="xs" onClick={() => act(skip_break)}>
          {labels.skip}
        </Button>
        <Button
          variant="plain"
          size="xs"
          className="ml-auto px-2"
          aria-label="More options"
          aria-expanded={menu === 'more'}
          onClick={() => toggle('more')}
        >
          ⋯
        </Button>
      </div>
      {menu === 'snooze' && (
        <CardMenu label="Snooze length" upward={upward} align={{ left: split.current?.offsetLeft ?? 0 }} menuRef={menuRef}>
          {SNOOZE_CHOICES.map((n) => (
            <MenuItem key={n} onSelect={() => choose(() => snooze_break(n))}>
              Snooze {n} min
            </MenuItem>
          ))}
        </CardMenu>
      )}
      {menu === 'more' && (
        <CardMenu label="More options" upward={upward} align="right" menuRef={menuRef}>
          <MenuItem onSelect={() => choose(() => pause_break_reminders(now + HOUR))}>Pause reminders for 1 hour</MenuItem>
          <MenuItem onSelect={() => choose(() => pause_break_reminders(addDays(startOfDay(new Date(now)), 1).getTime()))}>
            Pause reminders until tomorrow
          </MenuItem>
          <MenuItem onSelect={() => choose(open_break_settings)}>Reminder settings…</MenuItem>
        </CardMenu>
      )}
    </>
  );
}
