// Layout of the pages' sources.
export default {
  printWidth: 120,
  singleQuote: true,
  trailingComma: 'all',
  semi: true,
  arrowParens: 'always',
  endOfLine: 'lf',
  // Templates keep their whitespace exactly: Vue turns a line break inside text into a space, which
  // would change what the operator and the tests read. The price is the odd `><` at a wrapped line.
  htmlWhitespaceSensitivity: 'strict',
};
