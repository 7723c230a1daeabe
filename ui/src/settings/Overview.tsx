import { useCallback, useEffect, useState } from 'react';
import { errorText } from '../foundation/bridge';
import { check_for_updates, check_permissions, install_gnome_extension, install_update, open_external } from '../foundation/commands';
import type { Permission, UpdateStatus } from '../foundation/types';
import { shortDate } from '../shared/format';
import { useWindowFocus } from './useWindowFocus';
import { Badge, Group, Row, Section } from './rows';
import { cleanNotes } from './sections';
import { Button } from '../shared/controls/Button';

/** Only addresses this computer's opener can show get a button. */
const openable = (url: string) => url !== '' && !url.startsWith('x-apple');

/**
 * A permission that is not needed, not given and has no settings page to give it in is one this
 * computer cannot grant at all (reading browser tabs here): its record stays, its row is not shown.
 */
export const canApply = (p: Permission) => p.required || p.granted || openable(p.settingsUrl);

/** Window capture on GNOME needs our shell extension: a permission that says so offers to install it. */
export const needsGnomeExtension = (p: Permission) =>
  p.id === 'accessibility' && !p.granted && p.description.includes('Hourlark extension');

function GnomeExtensionButton({ onError }: { onError: (e: string | null) => void }) {
  const [done, setDone] = useState<string | null>(null);
  if (done) return <span className="text-xs text-fg-soft">{done}</span>;
  return (
    <Button
      variant="plain"
      onClick={() =>
        install_gnome_extension().then(
          (r) => {
            onError(null);
            setDone(`Installed. Log out and in again, run ${r.enableCommand}, then start Hourlark again.`);
          },
          (e) => onError(errorText(e)),
        )
      }
    >
      Install the GNOME extension
    </Button>
  );
}

function Permissions({ onError }: { onError: (e: string | null) => void }) {
  const [list, setList] = useState<Permission[] | null>(null);
  const load = useCallback(() => {
    check_permissions().then(setList, (e) => onError(errorText(e)));
  }, [onError]);
  useEffect(load, [load]);
  useWindowFocus(load);
  if (list === null) return <p className="text-sm text-fg-soft">Checking permissions…</p>;
  const shown = list.filter(canApply);
  if (shown.length === 0) return null;
  return (
    <Group title="Permissions">
      {shown.map((p) => (
        <Row
          key={p.id}
          block
          title={
            <span className="flex items-center gap-2">
              {p.name}
              <Badge tone={p.required ? 'review' : 'muted'}>{p.required ? 'Required' : 'Not required'}</Badge>
            </span>
          }
          description={p.description}
        >
          <div className="flex items-center gap-3">
            <span className={`text-sm ${p.granted ? 'text-success' : 'text-danger'}`}>{p.granted ? 'Granted' : 'Not granted'}</span>
            {needsGnomeExtension(p) && <GnomeExtensionButton onError={onError} />}
            {openable(p.settingsUrl) && (
              <Button
                variant="plain"
                onClick={() =>
                  open_external(p.settingsUrl).then(
                    () => onError(null),
                    (e) => onError(errorText(e)),
                  )
                }
              >
                Open {p.name} settings
              </Button>
            )}
          </div>
        </Row>
      ))}
    </Group>
  );
}

export function updateText(status: UpdateStatus | null): string {
  if (!status) return 'Loading…';
  if (status.setUp === false) return 'Updates are not set up in this build';
  const phase = status.phase;
  if (phase.kind === 'checking') return 'Checking for updates…';
  if (phase.kind === 'downloading') {
    if (!phase.total) return 'Downloading…';
    return `Downloading ${Math.min(100, Math.round((phase.downloaded / phase.total) * 100))}%…`;
  }
  if (phase.kind === 'installing') return 'Installing - Hourlark will restart';
  if (status.available) return `Version ${status.available.version} is available. You have ${status.currentVersion}.`;
  return `Up to date · ${status.currentVersion}`;
}

function Updates({ status }: { status: UpdateStatus | null }) {
  const [failure, setFailure] = useState<string | null>(null);
  const busy = !!status && status.phase.kind !== 'idle';
  const available = status?.available;
  const run = (action: () => Promise<unknown>) =>
    action().then(
      () => setFailure(null),
      (e) => setFailure(errorText(e)),
    );
  const error = failure ?? status?.error ?? null;
  if (status?.setUp === false) {
    return (
      <Group title="Updates">
        <Row title="Hourlark updates" description={updateText(status)} />
      </Group>
    );
  }
  return (
    <Group title="Updates">
      <Row title="Hourlark updates" description={updateText(status)}>
        {available ? (
          <Button variant="primary" disabled={busy} onClick={() => run(install_update)}>
            Install &amp; restart
          </Button>
        ) : (
          <Button variant="plain" disabled={busy || !status} onClick={() => run(check_for_updates)}>
            Check for updates
          </Button>
        )}
      </Row>
      {error && (
        <div role="alert" className="px-4 py-2 text-sm text-danger">
          {error}
        </div>
      )}
      {available && (
        <Row
          block
          title="What's new"
          description="Installing restarts Hourlark. A running tracking session ends and a new one starts when it reopens."
        >
          <div className="space-y-3">
            {available.releases.map((r) => (
              <div key={r.version}>
                <div className="text-sm text-fg-strong">
                  {r.version}
                  {r.publishedAt && <span className="ml-2 text-xs text-fg-soft">{shortDate(Date.parse(r.publishedAt))}</span>}
                </div>
                <p className="mt-1 text-xs whitespace-pre-line text-fg-muted">{cleanNotes(r.notes)}</p>
              </div>
            ))}
          </div>
        </Row>
      )}
    </Group>
  );
}

export function OverviewSection({ update, onError }: { update: UpdateStatus | null; onError: (e: string | null) => void }) {
  return (
    <Section id="overview" title="Overview" description="System permissions, updates, and your current version.">
      <Permissions onError={onError} />
      <Updates status={update} />
    </Section>
  );
}
