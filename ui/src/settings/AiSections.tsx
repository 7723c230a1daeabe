import { useEffect, useState } from 'react';
import { EnergyPanel } from '../ai/EnergyPanel';
import { EffectivenessPanel, PersonalModelPanel, ThresholdSlider } from '../ai/panels';
import { CALIBRATION_OUTCOMES } from '../ai/texts';
import { useAiMetrics, useEnergySummary } from '../ai/hooks';
import { errorText } from '../foundation/bridge';
import { ai_reset_learned, ai_retrain } from '../foundation/commands';
import { platform } from '../foundation/platform';
import { llmReason } from '../review/model';
import { useSettings } from '../foundation/settings';
import type { AiStatus } from '../foundation/types';
import { ConfirmDialog } from '../shared/controls/dialogs';
import { Picker } from '../shared/controls/Picker';
import { Segmented, Switch } from '../shared/controls/basic';
import { MAX_PROMPT, METRICS_RANGES, SUGGEST_OPTIONS } from './options';
import { DraftText, Group, Row, Section } from './rows';
import { Button } from '../shared/controls/Button';

/** The AI metrics window the settings screen shares between the threshold preview and the AI section. */
export function useMetricsWindow() {
  const [days, setDays] = useState(30);
  return { days, setDays, ...useAiMetrics(days) };
}

export type MetricsWindow = ReturnType<typeof useMetricsWindow>;

export function engineDescription(status: AiStatus | null): string {
  if (!status || status.engine === 'starting' || status.engine === undefined) return 'Starting the on-device models…';
  if (status.engine === 'full') return "Rules, your personal model, and Apple's on-device model";
  if (status.engine === 'fallback') return `Using rules and your personal model only. ${llmReason(status.llm ?? '')}.`;
  return "Using your rules only: on-device ML isn't available in this build";
}

function EngineRow({ status }: { status: AiStatus | null }) {
  const outcomes = status?.outcomes ?? 0;
  return (
    <Row title="Suggestion engine" description={engineDescription(status)}>
      <span className="text-xs text-fg-soft">
        {status?.calibrated
          ? `${outcomes} reviewed`
          : `learning · ${Math.min(outcomes, CALIBRATION_OUTCOMES)}/${CALIBRATION_OUTCOMES} reviewed`}
      </span>
    </Row>
  );
}

export function SuggestionsSection({ status, metrics }: { status: AiStatus | null; metrics: MetricsWindow['metrics'] }) {
  const { settings, update } = useSettings();
  const calibrated = status?.calibrated ?? false;
  return (
    <Section id="suggestions" title="Suggestions" description="Set everyday categorization and confident auto-accept behavior.">
      <Group title="Categories & AI">
        <EngineRow status={status} />
        <Row title="What to suggest" description="Suggest a category for each entry, or a project too">
          <div className="w-48">
            <Picker
              ariaLabel="What to suggest"
              value={settings.aiSuggest}
              options={SUGGEST_OPTIONS}
              onChange={(aiSuggest) => update({ aiSuggest })}
            />
          </div>
        </Row>
        <Row
          title="Auto-accept confident suggestions"
          description={
            calibrated
              ? 'Approve entries whose every suggestion clears the threshold'
              : 'Starts after 50 reviewed suggestions; until then only rule matches auto-approve'
          }
        >
          <Switch
            label="Auto-accept confident suggestions"
            checked={settings.autoAccept}
            onChange={(autoAccept) => update({ autoAccept })}
          />
        </Row>
        <Row block title="Auto-accept threshold" description="Minimum calibrated confidence for an entry to skip review">
          <ThresholdSlider
            value={settings.autoAcceptPercent}
            disabled={!settings.autoAccept}
            metrics={metrics}
            calibrated={calibrated}
            onChange={(autoAcceptPercent) => update({ autoAcceptPercent })}
          />
        </Row>
        <Row
          block
          title="Custom instructions"
          description="Added to the on-device model's prompt, e.g. “Anything in the Hourlark repo is Coding”"
        >
          <DraftText
            multiline
            label="Custom instructions"
            placeholder="No custom instructions"
            maxLength={MAX_PROMPT}
            value={settings.aiCustomPrompt}
            onSave={(aiCustomPrompt) => update({ aiCustomPrompt })}
          />
        </Row>
      </Group>
    </Section>
  );
}

export function AiSection({
  status,
  metricsWindow,
  onError,
}: {
  status: AiStatus | null;
  metricsWindow: MetricsWindow;
  onError: (e: string | null) => void;
}) {
  const [confirming, setConfirming] = useState(false);
  const [actionError, setActionError] = useState<string | null>(null);
  const { days, setDays, metrics, error, adopt } = metricsWindow;
  // The section's alert: a failed retrain or reset, else the metrics' error.
  useEffect(() => onError(actionError ?? error), [actionError, error, onError]);
  const retrain = () =>
    ai_retrain().then(
      () => setActionError(null),
      (e) => setActionError(errorText(e)),
    );
  const reset = async () => {
    setConfirming(false);
    try {
      adopt(await ai_reset_learned(days));
      setActionError(null);
    } catch (e) {
      setActionError(errorText(e));
    }
  };
  return (
    <Section
      id="ai"
      title="AI & Machine Learning"
      description="On-device models, personal model maintenance, and prediction effectiveness."
    >
      <Group title="On-device intelligence">
        <EngineRow status={status} />
      </Group>
      <Group title="AI effectiveness">
        <Row
          block
          title="How suggestions are doing"
          description={`Measured on your own reviews, on ${platform.computer}`}
          aside={<Segmented name="ai-metrics-range" value={days} options={METRICS_RANGES} onChange={setDays} />}
        >
          {metrics ? <EffectivenessPanel metrics={metrics} status={status} /> : <p className="text-xs text-fg-soft">Loading…</p>}
        </Row>
        <Row block title="Personal model" description="Classifiers trained on your approved entries">
          {metrics ? (
            <PersonalModelPanel metrics={metrics} status={status} onRetrain={retrain} />
          ) : (
            <p className="text-xs text-fg-soft">Loading…</p>
          )}
        </Row>
        <Row
          title="Reset learned data"
          description="Forget personal models, calibration, and the similar-entry index. Entries, categories, projects, and rules stay."
        >
          <Button variant="plain" onClick={() => setConfirming(true)}>
            Reset…
          </Button>
        </Row>
      </Group>
      {confirming && (
        <ConfirmDialog
          title="Reset learned data?"
          text="Hourlark forgets its personal models, calibration, and the index of similar entries. Your entries, categories, projects, and rules are kept. Suggestions start over from the on-device models and rules, and confidence is capped at 90% again until you review 50 more."
          confirmLabel="Reset learned data"
          onConfirm={reset}
          onCancel={() => setConfirming(false)}
        />
      )}
    </Section>
  );
}

export function EnergySection({ onError }: { onError: (e: string | null) => void }) {
  const [days, setDays] = useState(7);
  const energy = useEnergySummary(days);
  useEffect(() => onError(energy.error), [energy.error, onError]);
  return (
    <Section id="advanced" title="Advanced settings" description="System performance diagnostics and Battery & Energy monitoring.">
      <Group title="Battery & Energy">
        <div className="px-4 py-3">
          <EnergyPanel
            summary={energy.summary}
            loading={energy.loading}
            selectedDays={days}
            onRangeChange={setDays}
            onReset={energy.resetHistory}
          />
        </div>
      </Group>
    </Section>
  );
}
