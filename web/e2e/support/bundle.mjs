// Bundles modules of the shared core for a page or for Node, with the same build-time settings as
// the application's own build; import.meta.env is empty, so the modules use their defaults.
import { build } from 'esbuild';
import { fileURLToPath } from 'node:url';
import { buildDefines } from '../../build-settings.mjs';

const webRoot = fileURLToPath(new URL('../../', import.meta.url));
const common = {
  bundle: true,
  write: false,
  define: { ...buildDefines(), 'import.meta.env': '{}' },
};

/** One module as a script a page can run, its exports on a global. */
export async function bundleForPage(modulePath, globalName) {
  const result = await build({
    ...common,
    entryPoints: [`${webRoot}${modulePath}`],
    format: 'iife',
    globalName,
    target: 'es2022',
  });
  return result.outputFiles[0].text;
}

/** Re-exports written as module source, bundled and imported into Node. */
export async function importForNode(exportsSource) {
  const result = await build({
    ...common,
    stdin: { contents: exportsSource, resolveDir: webRoot, loader: 'ts' },
    format: 'esm',
    platform: 'node',
    target: 'node20',
  });
  return import(`data:text/javascript;base64,${Buffer.from(result.outputFiles[0].text).toString('base64')}`);
}
