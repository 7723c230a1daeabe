import { useState } from 'react';
import { errorText } from '../foundation/bridge';
import { export_time_entries, open_external } from '../foundation/commands';
import { platform } from '../foundation/platform';
import { Menu, menuItemClass } from '../shared/controls/Menu';
import { countText } from '../shared/format';
import type { EntryQuery } from './route';
import { Button } from '../shared/controls/Button';

type Notice = { ok: true; path: string; count: number; revealError?: string } | { ok: false; error: string };

const folderOf = (path: string) => path.slice(0, Math.max(1, path.lastIndexOf('/')));

/** "Export ▾": writes the query's entries as CSV or JSON and says where. */
export function ExportMenu({ query }: { query: EntryQuery }) {
  const [notice, setNotice] = useState<Notice | null>(null);
  const run = async (format: 'csv' | 'json') => {
    try {
      const reply = await export_time_entries(query, format);
      setNotice({ ok: true, path: reply.path, count: reply.count });
    } catch (e) {
      setNotice({ ok: false, error: errorText(e) });
    }
  };
  return (
    <>
      <Menu label="Export ▾">
        {(close) =>
          (['csv', 'json'] as const).map((f) => (
            <button
              key={f}
              type="button"
              role="menuitem"
              className={menuItemClass}
              onClick={() => {
                close();
                void run(f);
              }}
            >
              {f.toUpperCase()}
            </button>
          ))
        }
      </Menu>
      {notice && (
        <div
          role="status"
          className={`fixed right-6 bottom-6 z-30 flex max-w-lg items-center gap-3 rounded-md border px-3 py-2 text-sm shadow-xl ${
            notice.ok ? 'border-line-strong bg-panel text-fg' : 'border-danger/40 bg-panel text-danger'
          }`}
        >
          <span className="min-w-0 flex-1 break-all">
            {notice.ok
              ? `Exported ${countText(notice.count, 'entry', 'entries')} to ${notice.path}${
                  notice.revealError ? ` (could not show it in ${platform.fileBrowser}: ${notice.revealError})` : ''
                }`
              : `Export failed: ${notice.error}`}
          </span>
          {notice.ok && (
            <Button
              variant="plain"
              size="tiny"
              className="shrink-0"
              onClick={() => open_external(folderOf(notice.path)).catch((e) => setNotice({ ...notice, revealError: errorText(e) }))}
            >
              Show in {platform.fileBrowser}
            </Button>
          )}
          <Button variant="ghost" size="bare" aria-label="Dismiss" onClick={() => setNotice(null)}>
            ✕
          </Button>
        </div>
      )}
    </>
  );
}
