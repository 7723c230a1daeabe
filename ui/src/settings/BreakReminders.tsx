// Settings › Notifications › Break reminders: whether and when a break is
// suggested, its length, snooze and message, the paused state, and the chime.
import { errorText } from '../foundation/bridge';
import { pause_break_reminders, preview_break_chime } from '../foundation/commands';
import type { BreakSettings, BreakState } from '../foundation/types';
import { Button } from '../shared/controls/Button';
import { Switch } from '../shared/controls/basic';
import { Picker } from '../shared/controls/Picker';
import { clockText } from '../shared/format';
import { breakLengthOptions, MAX_MESSAGE, SNOOZE_OPTIONS, workMinuteOptions } from './options';
import { DraftText, Group, Row } from './rows';

export function BreakReminders({
  breaks,
  breakState,
  setBreaks,
  onError,
}: {
  breaks: BreakSettings;
  breakState: BreakState;
  setBreaks: (patch: Partial<BreakSettings>) => void;
  onError: (e: string | null) => void;
}) {
  // A command's outcome clears or sets the section's error line.
  const report = (done: Promise<unknown>) =>
    done.then(
      () => onError(null),
      (e) => onError(errorText(e)),
    );
  return (
    <Group title="Break reminders">
      <Row
        title="Remind me to take breaks"
        description="A reminder appears at your notification position after a stretch of work, during your tracking hours"
      >
        <Switch label="Remind me to take breaks" checked={breaks.enabled} onChange={(enabled) => setBreaks({ enabled })} />
      </Row>
      {breakState.pausedUntil != null && (
        <Row title="Reminders are paused" description={`No reminders until ${clockText(breakState.pausedUntil)}`}>
          <Button variant="plain" onClick={() => report(pause_break_reminders(null))}>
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
        <Button variant="plain" onClick={() => report(preview_break_chime())}>
          Preview
        </Button>
        <Switch label="Chime" checked={breaks.chime} onChange={(chime) => setBreaks({ chime })} />
      </Row>
    </Group>
  );
}
