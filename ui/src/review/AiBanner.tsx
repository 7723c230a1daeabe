// Explains, above the review screens, that suggestions run without the
// on-device language model; dismissed per model state.
import { useEffect, useState } from 'react';
import { ai_status } from '../foundation/commands';
import { readStored, STORAGE_KEYS, writeStored } from '../foundation/storage';
import type { AiStatus } from '../foundation/types';
import { useAppEvent } from '../foundation/useAppEvent';
import { useWindowFocus } from '../settings/useWindowFocus';
import { aiBannerReason } from './model';
import { Button } from '../shared/controls/Button';

/** The engine's status: loaded on mount and whenever the window gains the focus, replaced by every change. */
export function useAiStatus(): AiStatus | null {
  const [status, setStatus] = useState<AiStatus | null>(null);
  const load = () =>
    ai_status().then(setStatus, (e) => {
      console.error('Failed to load AI status', e);
    });
  useEffect(() => {
    void load();
  }, []);
  useWindowFocus(() => void load());
  useAppEvent('ai-status-changed', setStatus);
  return status;
}

export function AiBanner({ status }: { status: AiStatus | null }) {
  const [dismissed, setDismissed] = useState(() => readStored(STORAGE_KEYS.aiBannerDismissed));
  const reason = aiBannerReason(status, dismissed);
  if (!reason || !status) return null;
  const dismiss = () => {
    const word = String(status.llm);
    writeStored(STORAGE_KEYS.aiBannerDismissed, word);
    setDismissed(word);
  };
  return (
    <div
      role="status"
      className="shape-strip flex items-start gap-3 rounded-lg border border-line bg-surface px-3 py-2 text-xs text-fg-muted"
    >
      <span aria-hidden className="mt-0.5 text-review">
        ●
      </span>
      <p className="min-w-0 flex-1">
        {reason}. Suggestions use your rules and personal model until it&apos;s ready; entries are re-checked when it is.
      </p>
      <Button variant="ghost" size="bare" aria-label="Dismiss" title="Dismiss" onClick={dismiss}>
        ✕
      </Button>
    </div>
  );
}
