/** A Russian noun's three counted forms: for 1 (and 21, 101…), for 2–4 (22–24…), and for 5–20 and 0. */
export type PluralForms = readonly [one: string, few: string, many: string];

/** The form of `forms` that goes with `count`; a fraction takes the 2–4 form ("1,5 кадра"). */
export function pluralForm(count: number, forms: PluralForms): string {
  if (!Number.isFinite(count)) return forms[2];
  const n = Math.abs(count);
  if (!Number.isInteger(n)) return forms[1];
  const last = n % 10;
  const lastTwo = n % 100;
  if (lastTwo >= 11 && lastTwo <= 14) return forms[2];
  if (last === 1) return forms[0];
  if (last >= 2 && last <= 4) return forms[1];
  return forms[2];
}

/** The number and its noun: "1 трек", "2 трека", "5 треков". */
export function countText(count: number, forms: PluralForms): string {
  return `${count} ${pluralForm(count, forms)}`;
}

/** The counted nouns of the console's own texts. */
export const NOUNS = {
  block: ['блок', 'блока', 'блоков'],
  core: ['ядро', 'ядра', 'ядер'],
  frame: ['кадр', 'кадра', 'кадров'],
  message: ['сообщение', 'сообщения', 'сообщений'],
  round: ['раунд', 'раунда', 'раундов'],
  track: ['трек', 'трека', 'треков'],
} as const satisfies Record<string, PluralForms>;
