import vue from '@vitejs/plugin-vue';
import { defineConfig } from 'vitest/config';
import { dejavuFonts } from './build-fonts.mjs';
import { buildDefines } from './build-settings.mjs';

export default defineConfig({
  plugins: [vue(), dejavuFonts()],
  define: buildDefines(),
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
