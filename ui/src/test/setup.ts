import '@testing-library/jest-dom/vitest';
import { afterEach } from 'vitest';

// The test command runs these beside the program's own test programs on a
// busy machine: give findBy/waitFor more than their one-second default before
// they call an answer missing.
if (typeof window !== 'undefined') {
  const { configure } = await import('@testing-library/react');
  configure({ asyncUtilTimeout: 5000 });
}

afterEach(async () => {
  if (typeof window === 'undefined') return;
  const { cleanup } = await import('@testing-library/react');
  cleanup();
  localStorage.clear();
  delete window.__hourlark;
});
