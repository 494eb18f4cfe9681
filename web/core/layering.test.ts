import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const coreDir = dirname(fileURLToPath(import.meta.url));

function sourcesUnder(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    if (statSync(full).isDirectory()) return sourcesUnder(full);
    return /\.(ts|vue)$/.test(name) && !name.endsWith('.test.ts') ? [full] : [];
  });
}

/** Relative module names a file imports, statically or on demand. */
function relativeImports(text: string): string[] {
  const found = [...text.matchAll(/(?:from\s+|import\s*\(\s*|import\s+)['"](\.{1,2}\/[^'"]+)['"]/g)];
  return found.map((m) => m[1]!);
}

describe('the shared core', () => {
  it('imports nothing outside itself: no page, no feature, not the composition root', () => {
    const outside = sourcesUnder(coreDir).flatMap((file) =>
      relativeImports(readFileSync(file, 'utf8'))
        .filter((name) => relative(coreDir, resolve(dirname(file), name)).startsWith('..'))
        .map((name) => `${relative(coreDir, file)} → ${name}`),
    );
    expect(outside).toEqual([]);
  });

  it('the check sees static and on-demand imports alike', () => {
    expect(relativeImports("import a from '../stage/A.vue';\nconst b = await import('../operator/App.vue');")).toEqual([
      '../stage/A.vue',
      '../operator/App.vue',
    ]);
  });
});
