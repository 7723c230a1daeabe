// The ticked rows of My Timesheet, kept outside the screen's state: a month
// holds thousands of entries, and a tick must redraw only what shows it (its
// row, the select-all box and the bulk bar), never the whole screen. Used on
// the web view's main thread, like every hook.
import { useState, useSyncExternalStore } from 'react';

export class Selection {
  private ids: ReadonlySet<string> = new Set();
  private readonly listeners = new Set<() => void>();

  /** The ticked ids; a new set after every change, so it can be compared by identity. */
  readonly current = (): ReadonlySet<string> => this.ids;
  readonly has = (id: string): boolean => this.ids.has(id);
  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  set(next: ReadonlySet<string>): void {
    if (next === this.ids || (next.size === 0 && this.ids.size === 0)) return;
    this.ids = next;
    for (const listener of [...this.listeners]) listener();
  }

  toggle(id: string): void {
    const next = new Set(this.ids);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    this.set(next);
  }

  clear(): void {
    this.set(new Set());
  }
}

/** One selection for the life of the component. */
export function useSelectionStore(): Selection {
  return useState(() => new Selection())[0];
}

/** Whether one row is ticked; its component draws again only when that changes. */
export function useTicked(selection: Selection, id: string): boolean {
  return useSyncExternalStore(selection.subscribe, () => selection.has(id));
}

/** Every ticked id; the component draws again at every tick. */
export function useTickedIds(selection: Selection): ReadonlySet<string> {
  return useSyncExternalStore(selection.subscribe, selection.current);
}
