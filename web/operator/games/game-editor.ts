export interface GameEditorInfo {
  hasEditor: boolean;
  entry: string;
  title: string;
}

const DEFAULT_TITLE = 'Настроить игру';
// A relative page inside the game's folder: no leading "/", no "..", no backslash, one dot.
const EDITOR_ENTRY = /^[A-Za-z0-9][A-Za-z0-9/_-]*\.html$/i;

function field(value: unknown, key: string): unknown {
  return typeof value === 'object' && value !== null ? (value as Record<string, unknown>)[key] : undefined;
}

export function gameEditorInfo(manifest: unknown): GameEditorInfo {
  const editor = field(manifest, 'editor');
  const entry = field(editor, 'entry');
  const title = field(editor, 'title');
  const trimmed = typeof entry === 'string' ? entry.trim() : '';
  const passes = EDITOR_ENTRY.test(trimmed);
  return {
    hasEditor: passes,
    entry: passes ? trimmed : '',
    title: typeof title === 'string' && title.trim() !== '' ? title.trim() : DEFAULT_TITLE,
  };
}
