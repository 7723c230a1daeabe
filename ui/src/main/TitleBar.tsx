// The main window's title bar: sidebar toggle, back and forward, the name,
// and the window buttons where the page draws the window's only title bar.
import { isMac } from '../foundation/platform';
import { Button } from '../shared/controls/Button';
import { Tooltip } from '../shared/controls/Tooltip';
import { Icon } from './Icon';
import { pressTitleBar, useWindowFrame, WindowButtons } from './WindowControls';
import { buttonLayout } from './windowFrame';

export function TitleBar({
  canBack,
  canForward,
  onBack,
  onForward,
  collapsed,
  onToggleSidebar,
}: {
  canBack: boolean;
  canForward: boolean;
  onBack: () => void;
  onForward: () => void;
  collapsed: boolean;
  onToggleSidebar: () => void;
}) {
  const sidebarTip = collapsed ? 'Expand sidebar' : 'Collapse sidebar';
  // Where the shell leaves the title bar to the page, this bar is the window's only one: it moves the
  // window and carries the window buttons where the desktop puts them.
  const frame = useWindowFrame();
  const buttons = frame?.pageTitleBar ? buttonLayout(frame.layout) : { start: [], end: [] };
  const maximized = frame?.maximized ?? false;
  return (
    <div
      data-testid="title-bar"
      onMouseDown={frame?.pageTitleBar ? pressTitleBar : undefined}
      className={`relative flex h-10 shrink-0 items-center gap-1 border-b border-line bg-bar px-2 ${isMac ? 'pl-[84px]' : ''}`}
    >
      {buttons.start.length > 0 && (
        <div className="relative z-10 mr-2">
          <WindowButtons buttons={buttons.start} maximized={maximized} />
        </div>
      )}
      <Tooltip text={sidebarTip}>
        <Button variant="ghost" size="icon" aria-label={sidebarTip} onClick={onToggleSidebar}>
          <Icon name="sidebar" />
        </Button>
      </Tooltip>
      <Tooltip text="Back">
        <Button variant="ghost" size="icon" aria-label="Back" disabled={!canBack} onClick={onBack}>
          <Icon name="back" />
        </Button>
      </Tooltip>
      <Tooltip text="Forward">
        <Button variant="ghost" size="icon" aria-label="Forward" disabled={!canForward} onClick={onForward}>
          <Icon name="forward" />
        </Button>
      </Tooltip>
      <div className="pointer-events-none absolute inset-x-0 text-center text-xs font-semibold tracking-wide text-fg-muted">Hourlark</div>
      {buttons.end.length > 0 && (
        <div className="relative z-10 ml-auto">
          <WindowButtons buttons={buttons.end} maximized={maximized} />
        </div>
      )}
    </div>
  );
}
