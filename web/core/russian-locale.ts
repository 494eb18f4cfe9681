// The page's first locale object loads the locale's data, several milliseconds of the console's
// start: each is made on its first use instead.
let collator: Intl.Collator | undefined;
let wholeNumbers: Intl.NumberFormat | undefined;

/** Orders two texts as a Russian reader expects. */
export function compareRussian(a: string, b: string): number {
  collator ??= new Intl.Collator('ru');
  return collator.compare(a, b);
}

/** A number rounded to a whole one and written the Russian way ("12 345"). */
export function wholeRussianNumber(value: number): string {
  wholeNumbers ??= new Intl.NumberFormat('ru-RU', { maximumFractionDigits: 0 });
  return wholeNumbers.format(value);
}
