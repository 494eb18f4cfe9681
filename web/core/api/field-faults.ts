/** The names of the fields a reader found of the wrong type, in the order it met them. */
export type Faults = string[];

const MAX_NAMED = 5;

/**
 * The operator's text for the records of one answer whose fields were left out: each entry names
 * a record and its faulty fields. Empty when there are none.
 */
export function fieldFaultsText(named: readonly string[]): string {
  if (named.length === 0) return '';
  const more = named.length > MAX_NAMED ? `; и ещё ${named.length - MAX_NAMED}` : '';
  return `Сервер прислал поля неверного типа, они пропущены — ${named.slice(0, MAX_NAMED).join('; ')}${more}`;
}

/**
 * Reads every record of a list answer (anything that is no list holds none), giving those that
 * read and one entry for `fieldFaultsText` per record with faults; `label` names a record by what
 * it read, or, when it read nothing, by its place or by the value as it came.
 */
export function readRecordList<T>(
  list: unknown,
  read: (value: unknown, faults: Faults) => T | null,
  label: (record: T | null, place: number, value: unknown) => string,
): { records: T[]; named: string[] } {
  const records: T[] = [];
  const named: string[] = [];
  if (!Array.isArray(list)) return { records, named };
  list.forEach((value: unknown, index) => {
    const faults: Faults = [];
    const record = read(value, faults);
    if (record) records.push(record);
    if (faults.length > 0) named.push(`${label(record, index + 1, value)}: ${faults.join(', ')}`);
  });
  return { records, named };
}
