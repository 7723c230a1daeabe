import '@testing-library/jest-dom/vitest';
import { afterEach } from 'vitest';

// The test command runs these beside the program's own test programs on a
// busy machine: findBy/waitFor end as soon as the state is there, so their
// bound only guards against a hang and stays far above any load.
if (typeof window !== 'undefined') {
  const { configure } = await import('@testing-library/react');
  configure({ asyncUtilTimeout: 30000 });
}

afterEach(async () => {
  if (typeof window === 'undefined') return;
  const { cleanup } = await import('@testing-library/react');
  cleanup();
  localStorage.clear();
  delete window.__hourlark;
});
