// Lint rules for the pages: bugs first (TypeScript, Vue templates, promises), layout left to Prettier.
import js from '@eslint/js';
import prettier from 'eslint-config-prettier';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';
import pluginVue from 'eslint-plugin-vue';
import globals from 'globals';
import tseslint from 'typescript-eslint';
import { unusedVarsOptions } from './eslint.scripts.config.js';

/** Folders of web/ and the web's own entry, as a relative import names them once it has climbed to web/. */
const PAGES = ['operator', 'stage', 'main'];

/** The deepest a source sits below its layer's folder (two today); the patterns reach this far. */
const MAX_DEPTH = 6;

/**
 * What each layer may not import, as `core/layering.test.ts` checks it, imports made on demand
 * included. A relative import reaches web/ when it climbs one level more than its file sits deep, so
 * each depth gets its own pattern; `climbsOut` refuses anything past the layer's folder.
 */
const LAYERS = [
  {
    folder: 'core',
    climbsOut: true,
    message: 'The shared core imports nothing outside web/core: no page, no feature, not the composition root.',
  },
  { folder: 'music', forbidden: [...PAGES, 'chat'], message: 'Music imports no page and not the chat.' },
  { folder: 'chat', forbidden: [...PAGES, 'music'], message: 'The chat imports no page and not the music.' },
  { folder: 'stage', forbidden: ['operator'], message: 'The stage imports nothing of the operator console.' },
];

function layerRules({ folder, forbidden = [], climbsOut = false, message }) {
  return Array.from({ length: MAX_DEPTH + 1 }, (_, depth) => {
    const toWeb = `^(\\.\\./){${depth + 1}}`;
    const regex = climbsOut ? toWeb : `${toWeb}(${forbidden.join('|')})(\\.ts)?(/|$)`;
    return {
      files: [`${folder}/${'*/'.repeat(depth)}*.{ts,vue}`],
      ignores: ['**/*.test.ts', '**/testing/**'],
      rules: {
        'no-restricted-imports': ['error', { patterns: [{ regex, message }] }],
        'no-restricted-syntax': [
          'error',
          { selector: `ImportExpression > Literal[value=/${regex.replaceAll('/', '\\/')}/]`, message },
        ],
      },
    };
  });
}

export default tseslint.config(
  { ignores: ['dist/', 'node_modules/', 'test-results/', 'playwright-report/', 'public/'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  ...pluginVue.configs['flat/essential'],
  {
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.browser },
    },
  },
  {
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', unusedVarsOptions],
      // Panels receive a composable's state object and set its refs; replacing the prop itself stays refused.
      'vue/no-mutating-props': ['error', { shallowOnly: true }],
      // One-word names (Spectrum, Waveform) clash with no HTML element in Vue 3's compiled templates.
      'vue/multi-word-component-names': 'off',
    },
  },
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  {
    // Node programs: the end-to-end and benchmark drivers and the build scripts.
    files: ['e2e/**', 'bench/**', '*.mjs', '*.js', '*.mts', 'vite.config.ts'],
    languageOptions: { globals: { ...globals.node } },
  },
  {
    // A promise nobody awaits or catches is a page call whose failure vanishes. Tests are left out: they
    // start work on purpose and watch it through fake timers.
    files: ['**/*.ts', '**/*.vue'],
    ignores: ['**/*.test.ts', 'e2e/**', 'bench/**'],
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname, extraFileExtensions: ['.vue'] },
    },
    rules: {
      '@typescript-eslint/no-floating-promises': 'error',
      '@typescript-eslint/no-misused-promises': 'error',
    },
  },
  ...LAYERS.flatMap(layerRules),
  {
    // The console, its features and the core import one another without a circle, on demand included;
    // an import of types alone is left out here (it is gone once built), `core/layering.test.ts` counts it too.
    files: ['{operator,music,chat,core}/**/*.{ts,vue}'],
    ignores: ['**/*.test.ts', '**/testing/**'],
    // The cycle check reads each imported file with the importing file's parser options: a page read
    // from a script needs the TypeScript parser for its `<script lang="ts">` too.
    languageOptions: { parserOptions: { parser: tseslint.parser } },
    plugins: { 'import-x': importX },
    settings: {
      'import-x/extensions': ['.ts', '.vue', '.js'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts'], 'vue-eslint-parser': ['.vue'] },
      'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.vue', '.js'] })],
    },
    rules: { 'import-x/no-cycle': 'error' },
  },
  prettier,
);
