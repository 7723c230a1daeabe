import { useSettings } from '../foundation/settings';
import { WEEKDAY_FIELDS, type TrackingHours, type WeekdayField } from '../foundation/types';
import { Picker } from '../shared/controls/Picker';
import { Switch } from '../shared/controls/basic';
import { insideTrackingHours } from '../shared/tracking';
import { weeklyTargetOptions } from './options';
import { Badge, DraftText, Group, Row, Section } from './rows';
import { Button } from '../shared/controls/Button';

const DAY_NAMES: Record<WeekdayField, string> = {
  monday: 'Monday',
  tuesday: 'Tuesday',
  wednesday: 'Wednesday',
  thursday: 'Thursday',
  friday: 'Friday',
  saturday: 'Saturday',
  sunday: 'Sunday',
};

export function TrackingSection() {
  const { settings, update } = useSettings();
  const hours = settings.trackingHours;
  // Every change sends the whole record, merged with the change.
  const setHours = (patch: Partial<TrackingHours>) => update({ trackingHours: { ...hours, ...patch } });
  const inside = insideTrackingHours(hours, Date.now());
  const note = <p className="text-xs text-fg-soft">{inside ? 'Currently within tracking window' : 'Currently outside tracking window'}</p>;
  return (
    <Section id="tracking" title="Tracking & work" description="Choose when activity is captured and set the target used in work reports.">
      <Group title="Tracking hours">
        <Row
          title="Schedule tracking hours"
          description="Only capture activity during scheduled hours; outside them, tracking stays paused unless manually started"
        >
          <Switch label="Schedule tracking hours" checked={hours.enabled} onChange={(enabled) => setHours({ enabled })} />
        </Row>
        {hours.enabled && !hours.perDay && (
          <Row block title="Daily window" description="7:00 AM to 7:00 PM by default, applying to every day">
            <div className="flex flex-wrap items-center gap-3 text-sm">
              <label className="flex items-center gap-2 text-fg-soft">
                Start
                <DraftText type="time" label="Start" value={hours.defaultStart} onSave={(defaultStart) => setHours({ defaultStart })} />
              </label>
              <label className="flex items-center gap-2 text-fg-soft">
                End
                <DraftText type="time" label="End" value={hours.defaultEnd} onSave={(defaultEnd) => setHours({ defaultEnd })} />
              </label>
            </div>
            {note}
            <Button variant="link" size="xs" onClick={() => setHours({ perDay: true })}>
              Customize per day
            </Button>
          </Row>
        )}
        {hours.enabled && hours.perDay && (
          <Row block title="Hours per day" description="Set hours for each day of the week. Unchecked days will not track.">
            <Button variant="link" size="xs" onClick={() => setHours({ perDay: false })}>
              Collapse to single window
            </Button>
            <div className="space-y-2">
              {WEEKDAY_FIELDS.map((day) => {
                const d = hours[day];
                const name = DAY_NAMES[day];
                return (
                  <div key={day} className="flex items-center gap-3 text-sm">
                    <label className="flex w-32 items-center gap-2">
                      <input
                        type="checkbox"
                        className="accent-[var(--accent)]"
                        checked={d.enabled}
                        onChange={(e) => setHours({ [day]: { ...d, enabled: e.target.checked } })}
                      />
                      {name}
                    </label>
                    {d.enabled ? (
                      <>
                        <DraftText
                          type="time"
                          label={`${name} tracking start time`}
                          value={d.start}
                          onSave={(start) => setHours({ [day]: { ...d, start } })}
                        />
                        <span className="text-fg-soft">–</span>
                        <DraftText
                          type="time"
                          label={`${name} tracking end time`}
                          value={d.end}
                          onSave={(end) => setHours({ [day]: { ...d, end } })}
                        />
                      </>
                    ) : (
                      <span className="text-xs text-fg-faint">No tracking</span>
                    )}
                  </div>
                );
              })}
            </div>
            {note}
          </Row>
        )}
      </Group>
      <Group title="Work hours">
        <Row title="Expected hours" description="Your weekly work target. Calendar and My Timesheet use one fifth as the daily target.">
          <div className="w-48">
            <Picker
              ariaLabel="Expected hours"
              value={settings.weeklyTargetHours}
              options={weeklyTargetOptions(settings.weeklyTargetHours)}
              onChange={(weeklyTargetHours) => update({ weeklyTargetHours })}
            />
          </div>
        </Row>
        <Row title="Count toward Work Hours" description="Choose which categories count as work rather than personal time">
          <Badge>Not implemented</Badge>
        </Row>
      </Group>
    </Section>
  );
}
