// Russian collections are full of tags written by programs that put the system's code page
// (CP1251) into frames declared Latin-1, and of WAV files whose INFO texts are UTF-8 where readers
// expect Latin-1. Read as declared they come out as «Ïåñíÿ» or «Ð¢Ð°Ð½Ð³Ð¾»; here the bytes get
// their likely reading back.

const utf8 = new TextDecoder('utf-8', { fatal: true });
const cp1251 = new TextDecoder('windows-1251');
/** The one byte CP1251 leaves undefined. */
const CP1251_HOLE = 0x98;

/** Letters of the Latin-1 reading: ASCII ones and those in whose places CP1251 has Cyrillic (А-я, Ё, ё). */
const WORD = /[A-Za-z\u00C0-\u00FF\u00A8\u00B8]+/g;
const HIGH = /[\u00C0-\u00FF\u00A8\u00B8]/;
const ASCII_LETTER = /[A-Za-z]/;
const ALL_HIGH = /^[\u00C0-\u00FF\u00A8\u00B8]+$/;

/**
 * CP1251 Cyrillic read as Latin-1 makes whole words of accented letters; real Latin-1 text (Café,
 * Müller, Ágætis) sets them among plain letters. So: some word of two or more such letters and no
 * word that mixes both kinds.
 */
function looksLikeCyrillicMojibake(text: string): boolean {
  const words = text.match(WORD) ?? [];
  const mixed = words.some((word) => HIGH.test(word) && ASCII_LETTER.test(word));
  return !mixed && words.some((word) => word.length >= 2 && ALL_HIGH.test(word));
}

/** The text's likely reading when it was read as Latin-1 from UTF-8 or CP1251 bytes; else the text itself. */
export function repairTagText(text: string): string {
  // eslint-disable-next-line no-control-regex -- the range starts at NUL on purpose: every Latin-1 character
  if (!/[\u0080-\u00FF]/.test(text) || /[^\u0000-\u00FF]/.test(text)) return text;
  const bytes = Uint8Array.from(text, (char) => char.charCodeAt(0));
  try {
    return utf8.decode(bytes);
  } catch {
    // Not UTF-8: perhaps the code page.
  }
  if (bytes.includes(CP1251_HOLE) || !looksLikeCyrillicMojibake(text)) return text;
  return cp1251.decode(bytes);
}
