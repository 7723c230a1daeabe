import { errorText } from '../foundation/bridge';
import { platform } from '../foundation/platform';
import { openExternal } from './api';
import { Button } from '../shared/controls/Button';

/** The folder that holds a written file. */
export const folderOf = (path: string) => path.slice(0, Math.max(1, path.lastIndexOf('/')));

/** "{text}" with a button that shows the written file's folder in the file manager. */
export function ExportNote({ text, path, onError }: { text: string; path: string; onError: (text: string) => void }) {
  const reveal = () => openExternal(folderOf(path)).catch((e: unknown) => onError(errorText(e)));
  return (
    <div className="flex flex-wrap items-center gap-2 rounded-md border border-line bg-surface px-3 py-2 text-sm text-fg">
      <span className="min-w-0 flex-1 break-all">{text}</span>
      <Button variant="plain" size="tiny" onClick={() => void reveal()}>
        Show in {platform.fileBrowser}
      </Button>
    </div>
  );
}
