// Settings › Notifications: where the program's notifications appear, break
// reminders, scheduled breaks and the stopwatches' long-run reminder. Every
// break setting is written by merging into the one breaks record.
import { useSettings } from '../foundation/settings';
import type { BreakSettings, BreakState } from '../foundation/types';
import { Switch } from '../shared/controls/basic';
import { Picker } from '../shared/controls/Picker';
import { BreakReminders } from './BreakReminders';
import { PLACEMENT_OPTIONS, stopwatchReminderOptions } from './options';
import { Group, Row, Section } from './rows';
import { ScheduledBreaks } from './ScheduledBreaks';

export function NotificationsSection({ breakState, onError }: { breakState: BreakState; onError: (e: string | null) => void }) {
  const { settings, update } = useSettings();
  const breaks = settings.breaks;
  // All writes merge into the breaks record.
  const setBreaks = (patch: Partial<BreakSettings>) => update({ breaks: { ...breaks, ...patch } });
  const reminder = settings.stopwatchReminder;

  return (
    <Section
      id="notifications"
      title="Notifications"
      description="Choose where app notifications appear, whichever app is in front. System notifications follow your OS settings."
    >
      <Group title="Placement">
        <Row
          title="Notification position"
          description="Applies to break reminders, the live break tile, welcome-back notifications, and stopwatch reminders."
        >
          <div className="w-48">
            <Picker
              ariaLabel="Notification position"
              value={settings.notificationPlacement}
              options={PLACEMENT_OPTIONS}
              onChange={(notificationPlacement) => update({ notificationPlacement })}
            />
          </div>
        </Row>
      </Group>
      <BreakReminders breaks={breaks} breakState={breakState} setBreaks={setBreaks} onError={onError} />
      <ScheduledBreaks schedules={breaks.schedules} onChange={(schedules) => setBreaks({ schedules })} />
      <Group title="Stopwatch reminders">
        <Row title="Long-run reminders" description="Remind once when a stopwatch's current run reaches this length.">
          <span className="text-sm text-fg-soft">After</span>
          <div className="w-24">
            <Picker
              ariaLabel="Long-run reminder after"
              value={reminder.afterMinutes}
              options={stopwatchReminderOptions(reminder.afterMinutes)}
              onChange={(afterMinutes) => update({ stopwatchReminder: { ...reminder, afterMinutes } })}
            />
          </div>
          <Switch
            label="Long-run reminders"
            checked={reminder.enabled}
            onChange={(enabled) => update({ stopwatchReminder: { ...reminder, enabled } })}
          />
        </Row>
      </Group>
    </Section>
  );
}
