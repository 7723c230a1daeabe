import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './foundation/theme.css';
import { windowLabel } from './foundation/bridge';
import { watchMotion } from './foundation/motion';
import { rootClassFor, rootFor } from './foundation/Root';

async function start() {
  // Outside the program (the dev server) a stand-in answers the commands.
  if ((import.meta.env.DEV || import.meta.env.MODE === 'mock') && !window.__hourlark)
    await import('./dev/devBridge').then((m) => m.installDevBridge());
  const label = windowLabel();
  const cls = rootClassFor(label);
  if (cls) document.documentElement.classList.add(cls);
  watchMotion();
  const Root = await rootFor(label);
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
}

void start();
