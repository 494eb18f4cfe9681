const two = (n: number) => String(n).padStart(2, '0');

/** The local time of an export as YYYY-MM-DD_HHMM: two exports of one minute share a name. */
export const exportStamp = (at: Date) =>
  `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}_${two(at.getHours())}${two(at.getMinutes())}`;

/** DD.MM.YYYY, the Russian short date. */
export const shortDate = (at: Date) => `${two(at.getDate())}.${two(at.getMonth() + 1)}.${at.getFullYear()}`;

export const shortTime = (at: Date) => `${two(at.getHours())}:${two(at.getMinutes())}`;

export type ExportKind = 'pdf' | 'csv' | 'zip';

/** The file names carry the chat's code as it is: the save dialog or the download decides about odd characters. */
export function exportFileName(kind: ExportKind, publicCode: string, at: Date): string {
  const stamp = exportStamp(at);
  if (kind === 'zip') return `chat-${publicCode}-photos-${stamp}.zip`;
  return `chat-${publicCode}-${stamp}.${kind}`;
}
