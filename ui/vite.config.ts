/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// The same policy the program sends as a header; the meta copy keeps a page
// opened from the build folder just as strict. Only the built page gets it:
// the dev server's refresh preamble is an inline script.
const contentSecurityPolicy = [
  "default-src 'self' hourlark:",
  "script-src 'self' hourlark:",
  "style-src 'self' hourlark: 'unsafe-inline'",
  "img-src 'self' hourlark: data: blob:",
  "worker-src 'self' hourlark: blob:",
  "connect-src 'self' hourlark:",
  "object-src 'none'",
  "base-uri 'none'",
].join('; ');

function strictPolicy(): Plugin {
  return {
    name: 'hourlark-csp',
    apply: 'build',
    transformIndexHtml(html) {
      const meta = `<meta http-equiv="Content-Security-Policy" content="${contentSecurityPolicy}" />`;
      return html.replace('<meta charset="UTF-8" />', `<meta charset="UTF-8" />\n    ${meta}`);
    },
  };
}

// Tests run in one fixed zone and locale, so that local-day arithmetic and
// English labels are the same on every machine.
process.env.TZ = 'Europe/Berlin';
process.env.LC_ALL = 'en_US.UTF-8';

// Every asset is addressed relative to the page, because the program serves
// the bundle from its own scheme, never from a server root.
export default defineConfig({
  base: './',
  plugins: [react(), tailwindcss(), strictPolicy()],
  build: {
    outDir: process.env.HOURLARK_UI_OUT_DIR ?? 'dist',
    emptyOutDir: true,
    target: 'safari16',
    assetsInlineLimit: 0,
    reportCompressedSize: false,
    // Stable names: the program embeds the folder as it is, so hashed names
    // would only churn the embedded file list.
    rollupOptions: {
      output: {
        entryFileNames: 'assets/[name].js',
        chunkFileNames: 'assets/[name].js',
        assetFileNames: 'assets/[name][extname]',
      },
    },
  },
  test: {
    // Pure helpers run in plain Node; components (and the page scripts) in jsdom.
    environment: 'node',
    environmentMatchGlobs: [
      ['src/**/*.test.tsx', 'jsdom'],
      ['src/foundation/prepaint.test.ts', 'jsdom'],
    ],
    globals: true,
    setupFiles: ['./src/test/setup.ts'],
    restoreMocks: true,
    testTimeout: 120000,
  },
});
