// Lint rules for our Node programs outside web/ (the end-to-end drivers, the service doubles, the
// benchmarks, the tools). ESLint takes its base folder from where it runs, so `make lint` runs it from
// the repository root with this file: the pages' rules stay in `eslint.config.js`.
import js from '@eslint/js';
import prettier from 'eslint-config-prettier';
import globals from 'globals';

/**
 * A leading underscore marks a parameter or binding left unused on purpose, as tsc reads it; a rest
 * sibling is how a field is dropped from a copy. The pages use the same choice.
 */
export const unusedVarsOptions = {
  argsIgnorePattern: '^_',
  varsIgnorePattern: '^_',
  caughtErrorsIgnorePattern: '^_',
  destructuredArrayIgnorePattern: '^_',
  ignoreRestSiblings: true,
};

export default [
  js.configs.recommended,
  {
    files: ['**/*.mjs'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: { ...globals.node } },
    rules: { 'no-unused-vars': ['error', unusedVarsOptions] },
  },
  prettier,
];
