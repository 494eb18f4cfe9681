import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import vue from '@vitejs/plugin-vue';
import { defineConfig } from 'vitest/config';

const projectFile = (name: string) => readFileSync(fileURLToPath(new URL(`../${name}`, import.meta.url)), 'utf8').trim();
const version = projectFile('VERSION');
// One build-time setting: the host's build passes its own, anything else takes the project default.
const serviceOrigin = process.env.TARVELO_SERVICE_ORIGIN || projectFile('config/service-origin');

export default defineConfig({
  plugins: [vue()],
  define: {
    __TARVELO_VERSION__: JSON.stringify(version),
    __TARVELO_SERVICE_ORIGIN__: JSON.stringify(serviceOrigin),
  },
  build: {
    outDir: process.env.TARVELO_WEB_OUT_DIR ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
    environment: 'node',
  },
});
