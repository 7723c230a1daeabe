// Words and keys that differ by operating system, picked once from the user agent.

export type PlatformName = 'macOS' | 'Windows' | 'Linux';

export interface PlatformWords {
  system: PlatformName;
  statusPlace: string;
  statusItemName: string;
  fileBrowser: string;
  computer: string;
}

export function platformWordsFor(userAgent: string): PlatformWords {
  if (userAgent.includes('Mac'))
    return {
      system: 'macOS',
      statusPlace: 'menu bar',
      statusItemName: 'Menu bar icon',
      fileBrowser: 'Finder',
      computer: 'this Mac',
    };
  if (userAgent.includes('Windows'))
    return {
      system: 'Windows',
      statusPlace: 'system tray',
      statusItemName: 'Tray icon',
      fileBrowser: 'File Explorer',
      computer: 'this PC',
    };
  return {
    system: 'Linux',
    statusPlace: 'system tray',
    statusItemName: 'Tray icon',
    fileBrowser: 'Files',
    computer: 'this computer',
  };
}

export const platform: PlatformWords = platformWordsFor(typeof navigator === 'undefined' ? '' : navigator.userAgent);
export const isMac = platform.system === 'macOS';

interface ModifierState {
  metaKey: boolean;
  ctrlKey: boolean;
}

/** The platform's shortcut modifier: Command on macOS, Control elsewhere. */
export function isPrimaryShortcut(event: ModifierState, mac = isMac): boolean {
  return mac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
}

export function shortcutLabel(key: string, shift = false, mac = isMac): string {
  if (mac) {
    const shown = key === 'Enter' ? '↵' : key === 'Backspace' ? '⌫' : key;
    return `⌘${shift ? '⇧' : ''}${shown}`;
  }
  return ['Ctrl', ...(shift ? ['Shift'] : []), key].join('+');
}

/** Keyboard shortcuts of the screens are ignored while such an element has the focus. */
export function isTextInput(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  const tag = target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || target.isContentEditable;
}
