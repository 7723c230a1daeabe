import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './foundation/theme.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <div className="p-4 text-fg">Hourlark</div>
  </StrictMode>,
);
