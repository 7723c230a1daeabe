// Settings › Notifications › Scheduled breaks: fixed-time breaks, each with
// its name, time, length and weekdays, up to the schedule limit.
import { WEEKDAY_KEYS, type BreakSchedule } from '../foundation/types';
import { Button } from '../shared/controls/Button';
import { Switch } from '../shared/controls/basic';
import { Picker } from '../shared/controls/Picker';
import { Tooltip } from '../shared/controls/Tooltip';
import { MAX_SCHEDULE_LABEL, MAX_SCHEDULES, newSchedule, scheduleLengthOptions } from './options';
import { DraftText, Group } from './rows';

const DAY_LETTERS = ['M', 'T', 'W', 'T', 'F', 'S', 'S'];
const DAY_NAMES = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];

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

export function ScheduledBreaks({ schedules, onChange }: { schedules: BreakSchedule[]; onChange: (schedules: BreakSchedule[]) => void }) {
  const full = schedules.length >= MAX_SCHEDULES;
  return (
    <Group title="Scheduled breaks">
      {schedules.length === 0 && (
        <p className="px-4 py-3 text-xs text-fg-soft">
          Fixed-time breaks, like lunch at 12:30. A scheduled break takes priority over a reminder that would land just before it.
        </p>
      )}
      {schedules.map((s, i) => (
        <ScheduleBlock
          key={s.id || `new-${i}`}
          schedule={s}
          onChange={(patch) => onChange(schedules.map((t, j) => (j === i ? { ...t, ...patch } : t)))}
          onDelete={() => onChange(schedules.filter((_, j) => j !== i))}
        />
      ))}
      <div className="px-4 py-3">
        <Button variant="plain" disabled={full} onClick={() => !full && onChange([...schedules, newSchedule()])}>
          Add scheduled break
        </Button>
      </div>
    </Group>
  );
}
