/** One filter of the host's open dialog. `patterns` match the extensions in any letter case. */
export interface DialogFilter {
  name: string;
  extensions: string[];
  patterns: string[];
}

export interface OpenDialogOptions {
  multiple: boolean;
  filters: DialogFilter[];
}

/** One path, several, or null when the operator cancels. */
export type DialogAnswer = string | string[] | null;

export type DialogFunction = (options: OpenDialogOptions) => Promise<DialogAnswer>;

/** The host command behind the open dialog (granted to the operator window only). */
export const OPEN_DIALOG_COMMAND = 'dialog_open';

/** "mp4" → "*.[mM][pP]4": file names such as CLIP.MP4 or Song.Mp3 pass the filter too. */
export function caseInsensitivePattern(extension: string): string {
  const letters = [...extension].map((c) => {
    const lower = c.toLowerCase();
    const upper = c.toUpperCase();
    return lower === upper ? c : `[${lower}${upper}]`;
  });
  return `*.${letters.join('')}`;
}

export function dialogFilter(name: string, extensions: string[]): DialogFilter {
  return { name, extensions, patterns: extensions.map(caseInsensitivePattern) };
}

const AUDIO_EXTENSIONS = ['mp3', 'wav', 'ogg', 'oga', 'm4a', 'flac', 'aac'];

export const TVPK_DIALOG: OpenDialogOptions = {
  multiple: false,
  filters: [dialogFilter('Tarvelo Game Package', ['tvpk'])],
};

export const MEDIA_DIALOG: OpenDialogOptions = {
  multiple: true,
  filters: [
    dialogFilter('Изображения', ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp', 'svg']),
    dialogFilter('Видео', ['mp4', 'webm', 'mov', 'avi', 'mkv']),
    dialogFilter('Музыка', AUDIO_EXTENSIONS),
  ],
};

export const AUDIO_DIALOG: OpenDialogOptions = {
  multiple: true,
  filters: [dialogFilter('Музыка', AUDIO_EXTENSIONS)],
};

/** The chosen paths of a multiple choice; a single path becomes an array of one. */
export function chosenPaths(answer: DialogAnswer): string[] | null {
  if (answer === null || answer === undefined) return null;
  const paths = Array.isArray(answer) ? answer : [answer];
  return paths.length > 0 ? paths : null;
}

/** The chosen path of a single choice; the first one when an array came back. */
export function chosenPath(answer: DialogAnswer): string | null {
  return chosenPaths(answer)?.[0] ?? null;
}
