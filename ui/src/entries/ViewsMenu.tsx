import { useState } from 'react';
import type { Route } from '../main/routes';
import { Menu, menuItemClass } from '../shared/controls/Menu';
import { readViews, withoutView, withView, writeViews, type SavedView } from './views';
import { Button } from '../shared/controls/Button';
import { TextInput } from '../shared/controls/inputs';

/** Saved views: named routes, written back to storage at every change. */
export function ViewsMenu({ current, onOpen }: { current: Route; onOpen: (route: Route) => void }) {
  const [views, setViews] = useState<SavedView[]>(readViews);
  const [name, setName] = useState('');
  const keep = (next: SavedView[]) => {
    setViews(next);
    writeViews(next);
  };
  return (
    <Menu label={views.length ? `Views (${views.length}) ▾` : 'Save view ▾'}>
      {(close) => (
        <div className="flex w-64 flex-col gap-1">
          {views.map((v) => (
            <div key={v.name} className="flex items-center">
              <button
                type="button"
                role="menuitem"
                className={menuItemClass}
                onClick={() => {
                  close();
                  onOpen(v.route);
                }}
              >
                <span className="truncate">{v.name}</span>
              </button>
              <Button
                variant="remove"
                size="bare"
                className="px-2"
                aria-label={`Delete view ${v.name}`}
                onClick={() => keep(withoutView(views, v.name))}
              >
                ✕
              </Button>
            </div>
          ))}
          <form
            className={`flex gap-1 p-1 ${views.length ? 'border-t border-line pt-2' : ''}`}
            onSubmit={(e) => {
              e.preventDefault();
              const trimmed = name.trim();
              if (!trimmed) return;
              keep(withView(views, trimmed, current));
              setName('');
            }}
          >
            <TextInput
              aria-label="Name this view"
              placeholder="Name this view"
              value={name}
              onChange={(e) => setName(e.target.value)}
              variant="compact"
              className="min-w-0 flex-1"
            />
            <Button variant="primary" size="compact" type="submit" disabled={!name.trim()}>
              Save
            </Button>
          </form>
        </div>
      )}
    </Menu>
  );
}
