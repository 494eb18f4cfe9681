// Bundles one module of the shared core into a script that a page can run, its exports on a global.
import { build } from 'esbuild';
import { fileURLToPath } from 'node:url';

export async function bundleForPage(modulePath, globalName) {
  const result = await build({
    entryPoints: [fileURLToPath(new URL(`../../${modulePath}`, import.meta.url))],
    bundle: true,
    format: 'iife',
    globalName,
    write: false,
    target: 'es2022',
    // The page gets no build-time settings, so the modules use their built-in defaults.
    define: { 'import.meta.env': '{}' },
  });
  return result.outputFiles[0].text;
}
