// Lint rules for the pages: bugs first (TypeScript, Vue templates, promises), layout left to Prettier.
import js from '@eslint/js';
import prettier from 'eslint-config-prettier';
import pluginVue from 'eslint-plugin-vue';
import globals from 'globals';
import tseslint from 'typescript-eslint';

/**
 * The shared core imports nothing outside itself (`core/layering.test.ts` checks the same, also for
 * imports made on demand). A relative import leaves `core/` when it climbs one level more than the
 * file sits deep, so each depth gets its own pattern.
 */
function coreStaysInside(maxDepth) {
  return Array.from({ length: maxDepth + 1 }, (_, depth) => {
    const climbsOut = `^(\\.\\./){${depth + 1}}`;
    const message = 'The shared core imports nothing outside web/core: no page, no feature, not the composition root.';
    return {
      files: [`core/${'*/'.repeat(depth)}*.{ts,vue}`],
      ignores: ['**/*.test.ts'],
      rules: {
        'no-restricted-imports': ['error', { patterns: [{ regex: climbsOut, message }] }],
        'no-restricted-syntax': [
          'error',
          { selector: `ImportExpression > Literal[value=/${climbsOut.replaceAll('/', '\\/')}/]`, message },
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
      // A leading underscore marks a parameter or binding left unused on purpose, as tsc reads it;
      // a rest sibling is how a field is dropped from a copy.
      '@typescript-eslint/no-unused-vars': [
        'error',
        {
          argsIgnorePattern: '^_',
          varsIgnorePattern: '^_',
          caughtErrorsIgnorePattern: '^_',
          destructuredArrayIgnorePattern: '^_',
          ignoreRestSiblings: true,
        },
      ],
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
  ...coreStaysInside(6),
  prettier,
);
