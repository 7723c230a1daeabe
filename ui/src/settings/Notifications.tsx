import { errorText } from '../foundation/bridge';
import { pause_break_reminders, preview_break_chime } from '../foundation/commands';
import { useSettings } from '../foundation/settings';
import { WEEKDAY_KEYS, type BreakSchedule, type BreakSettings, type BreakState } from '../foundation/types';
import { Picker } from '../shared/controls/Picker';
import { Switch } from '../shared/controls/basic';
import { Tooltip } from '../shared/controls/Tooltip';
import { clockText } from '../shared/format';
import {
  breakLengthOptions,
  MAX_MESSAGE,
  MAX_SCHEDULE_LABEL,
  MAX_SCHEDULES,
  PLACEMENT_OPTIONS,
  scheduleLengthOptions,
  SNOOZE_OPTIONS,
  stopwatchReminderOptions,
  workMinuteOptions,
} from './options';
import { DraftText, Group, Row, Section } from './rows';
import { Button } from '../shared/controls/Button';

const DAY_LETTERS = ['M', 'T', 'W', 'T', 'F', 'S', 'S'];
const DAY_NAMES = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];

export function newSchedule(): BreakSchedule {
  return {
    id: '',
    label: 'Lunch',
    at: '12:30',
    minutes: 45,
    days: { mon: true, tue: true, wed: true, thu: true, fri: true, sat: false, sun: false },
    enabled: true,
  };
}

function ScheduleBlock({
  schedule,
  onChange,
  onDelete,
}: {
  schedule: BreakSchedule;
  onChange: (patch: Partial<BreakSchedule>) => void;
  onDelete: () => void;
}) {
  const label = schedule.label || 'Scheduled break';
  return (
    <div className="space-y-3 px-4 py-3" data-testid="schedule">
      <div className="flex items-center gap-3">
        <DraftText
          label="Break name"
          placeholder="Lunch"
          maxLength={MAX_SCHEDULE_LABEL}
          value={schedule.label}
          onSave={(text) => onChange({ label: text })}
          className="min-w-0 flex-1"
        />
        <Switch label={`${label} enabled`} checked={schedule.enabled} onChange={(enabled) => onChange({ enabled })} />
        <Tooltip text="Delete">
          <Button variant="remove" size="bare" className="px-2 py-1" aria-label={`Delete ${label}`} onClick={onDelete}>
            ✕
          </Button>
        </Tooltip>
      </div>
      <div className="flex flex-wrap items-center gap-4 text-sm text-fg-soft">
        <label className="flex items-center gap-2">
          At
          <DraftText type="time" label={`${label} time`} value={schedule.at} onSave={(at) => onChange({ at })} />
        </label>
        <span className="flex items-center gap-2">
          For
          <span className="w-28">
            <Picker
              ariaLabel={`${label} length`}
              value={schedule.minutes}
              options={scheduleLengthOptions(schedule.minutes)}
              onChange={(minutes) => onChange({ minutes })}
            />
          </span>
        </span>
        <div role="group" aria-label="Repeats on" className="flex gap-1">
          {WEEKDAY_KEYS.map((key, i) => (
            <Tooltip key={key} text={DAY_NAMES[i]}>
              <button
                type="button"
                aria-label={DAY_NAMES[i]}
                aria-pressed={schedule.days[key]}
                onClick={() => onChange({ days: { ...schedule.days, [key]: !schedule.days[key] } })}
                className={`size-7 rounded-md text-xs ${
                  schedule.days[key] ? 'bg-accent text-accent-fg' : 'border border-line-strong text-fg-soft'
                }`}
              >
                {DAY_LETTERS[i]}
              </button>
            </Tooltip>
          ))}
        </div>
      </div>
    </div>
  );
}

export function NotificationsSection({ breakState, onError }: { breakState: BreakState; onError: (e: string | null) => void }) {
  const { settings, update } = useSettings();
  const breaks = settings.breaks;
  // All writes merge into the breaks record.
  const setBreaks = (patch: Partial<BreakSettings>) => update({ breaks: { ...breaks, ...patch } });
  const setSchedule = (i: number, patch: Partial<BreakSchedule>) =>
    setBreaks({ schedules: breaks.schedules.map((s, j) => (j === i ? { ...s, ...patch } : s)) });
  const full = breaks.schedules.length >= MAX_SCHEDULES;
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
      <Group title="Break reminders">
        <Row
          title="Remind me to take breaks"
          description="A reminder appears at your notification position after a stretch of work, during your tracking hours"
        >
          <Switch label="Remind me to take breaks" checked={breaks.enabled} onChange={(enabled) => setBreaks({ enabled })} />
        </Row>
        {breakState.pausedUntil != null && (
          <Row title="Reminders are paused" description={`No reminders until ${clockText(breakState.pausedUntil)}`}>
            <Button
              variant="plain"
              onClick={() =>
                pause_break_reminders(null).then(
                  () => onError(null),
                  (e) => onError(errorText(e)),
                )
              }
            >
              Resume reminders
            </Button>
          </Row>
        )}
        {breaks.enabled && (
          <>
            <Row title="Remind me after" description="Continuous work before a break is suggested">
              <div className="w-36">
                <Picker
                  ariaLabel="Remind me after"
                  value={breaks.workMinutes}
                  options={workMinuteOptions(breaks.workMinutes)}
                  onChange={(workMinutes) => setBreaks({ workMinutes })}
                />
              </div>
            </Row>
            <Row title="Break length" description="How long the suggested break lasts">
              <div className="w-36">
                <Picker
                  ariaLabel="Break length"
                  value={breaks.breakMinutes}
                  options={breakLengthOptions(breaks.breakMinutes)}
                  onChange={(breakMinutes) => setBreaks({ breakMinutes })}
                />
              </div>
            </Row>
            <Row title="Default snooze" description="What the Snooze button does; its arrow offers 5, 10 or 15 minutes every time">
              <div className="w-36">
                <Picker
                  ariaLabel="Default snooze"
                  value={breaks.snoozeMinutes}
                  options={SNOOZE_OPTIONS}
                  onChange={(snoozeMinutes) => setBreaks({ snoozeMinutes })}
                />
              </div>
            </Row>
            <Row block title="Reminder message" description="An optional extra line under the reminder. Leave empty to show nothing">
              <DraftText
                label="Reminder message"
                placeholder="No extra message"
                maxLength={MAX_MESSAGE}
                saveOnEnter
                value={breaks.message}
                onSave={(message) => setBreaks({ message })}
                className="w-full"
              />
            </Row>
          </>
        )}
        <Row title="Pause stopwatches during breaks" description="Running stopwatches pause when a break starts and resume when it ends">
          <Switch
            label="Pause stopwatches during breaks"
            checked={breaks.pauseStopwatches}
            onChange={(pauseStopwatches) => setBreaks({ pauseStopwatches })}
          />
        </Row>
        <Row title="Chime" description="A short sound when a reminder appears">
          <Button
            variant="plain"
            onClick={() =>
              preview_break_chime().then(
                () => onError(null),
                (e) => onError(errorText(e)),
              )
            }
          >
            Preview
          </Button>
          <Switch label="Chime" checked={breaks.chime} onChange={(chime) => setBreaks({ chime })} />
        </Row>
      </Group>
      <Group title="Scheduled breaks">
        {breaks.schedules.length === 0 && (
          <p className="px-4 py-3 text-xs text-fg-soft">
            Fixed-time breaks, like lunch at 12:30. A scheduled break takes priority over a reminder that would land just before it.
          </p>
        )}
        {breaks.schedules.map((s, i) => (
          <ScheduleBlock
            key={s.id || `new-${i}`}
            schedule={s}
            onChange={(patch) => setSchedule(i, patch)}
            onDelete={() => setBreaks({ schedules: breaks.schedules.filter((_, j) => j !== i) })}
          />
        ))}
        <div className="px-4 py-3">
          <Button variant="plain" disabled={full} onClick={() => !full && setBreaks({ schedules: [...breaks.schedules, newSchedule()] })}>
            Add scheduled break
          </Button>
        </div>
      </Group>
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
