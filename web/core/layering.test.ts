import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const coreDir = dirname(fileURLToPath(import.meta.url));
const webDir = dirname(coreDir);

function sourcesUnder(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    if (statSync(full).isDirectory()) return name === 'testing' ? [] : sourcesUnder(full);
    return /\.(ts|vue)$/.test(name) && !name.endsWith('.test.ts') ? [full] : [];
  });
}

/** Relative module names a file imports, statically or on demand, types included. */
function relativeImports(text: string): string[] {
  const found = [...text.matchAll(/(?:from\s+|import\s*\(\s*|import\s+)['"](\.{1,2}\/[^'"]+)['"]/g)];
  return found.map((m) => m[1]!);
}

/** The file an import names, as the bundler finds it. */
function resolveImport(from: string, name: string): string {
  const base = resolve(dirname(from), name);
  return (
    ['', '.ts', '/index.ts']
      .map((ending) => base + ending)
      .find((path) => existsSync(path) && statSync(path).isFile()) ?? base
  );
}

/** `file → import` for every import of a file under `dir` that lands in one of `forbidden` (folders of web/). */
function importsInto(dir: string, forbidden: string[]): string[] {
  return sourcesUnder(join(webDir, dir)).flatMap((file) =>
    relativeImports(readFileSync(file, 'utf8'))
      .filter((name) => {
        const target = relative(webDir, resolve(dirname(file), name));
        return forbidden.some((folder) => target === folder || target.startsWith(`${folder}/`));
      })
      .map((name) => `${relative(webDir, file)} → ${name}`),
  );
}

/** The import circles among `files`: each as its files in import order, the first repeated at the end. */
function importCircles(graph: Map<string, string[]>): string[][] {
  const circles: string[][] = [];
  const state = new Map<string, 'open' | 'done'>();
  const path: string[] = [];
  const visit = (file: string) => {
    state.set(file, 'open');
    path.push(file);
    for (const next of graph.get(file) ?? []) {
      if (!graph.has(next)) continue;
      if (state.get(next) === 'open') circles.push([...path.slice(path.indexOf(next)), next]);
      else if (!state.has(next)) visit(next);
    }
    path.pop();
    state.set(file, 'done');
  };
  for (const file of [...graph.keys()].sort()) if (!state.has(file)) visit(file);
  return circles;
}

function importGraph(dirs: string[]): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  for (const file of dirs.flatMap((dir) => sourcesUnder(join(webDir, dir)))) {
    const targets = relativeImports(readFileSync(file, 'utf8')).map((name) =>
      relative(webDir, resolveImport(file, name)),
    );
    graph.set(relative(webDir, file), targets);
  }
  return graph;
}

const PAGES = ['operator', 'stage', 'main.ts', 'boot.ts'];

describe('the layers of the pages', () => {
  it('the shared core imports nothing outside itself: no page, no feature, not the composition root', () => {
    expect(importsInto('core', ['operator', 'stage', 'music', 'chat', 'main.ts', 'boot.ts'])).toEqual([]);
  });

  it('music and chat import no page, and not each other', () => {
    expect(importsInto('music', [...PAGES, 'chat'])).toEqual([]);
    expect(importsInto('chat', [...PAGES, 'music'])).toEqual([]);
  });

  it('the stage imports nothing of the operator console', () => {
    expect(importsInto('stage', ['operator'])).toEqual([]);
  });

  it('the console, its features and the core import one another without a circle', () => {
    expect(
      importCircles(importGraph(['operator', 'music', 'chat', 'core'])).map((circle) => circle.join(' → ')),
    ).toEqual([]);
  });

  it('the checks see static, on-demand and type imports, and circles of any length', () => {
    expect(
      relativeImports(
        "import a from '../stage/A.vue';\nconst b = await import('../operator/App.vue');\nimport type { C } from './c';",
      ),
    ).toEqual(['../stage/A.vue', '../operator/App.vue', './c']);
    const graph = new Map([
      ['a', ['b']],
      ['b', ['c', 'outside']],
      ['c', ['a']],
      ['d', ['d']],
      ['e', ['a']],
    ]);
    expect(importCircles(graph)).toEqual([
      ['a', 'b', 'c', 'a'],
      ['d', 'd'],
    ]);
  });
});
