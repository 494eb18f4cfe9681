/** The longest configuration an editor may hand back, as JSON text in UTF-16 code units. */
export const MAX_EDITOR_CONFIG_CHARS = 524_288;

export type EditorConfig = Record<string, unknown>;

/** Why a configuration from "editorSave" is refused, or null when it is taken. */
export function refuseEditorConfig(config: unknown): string | null {
  if (typeof config !== 'object' || config === null || Array.isArray(config))
    return 'Редактор вернул настройку неверного формата.';
  let text: string | undefined;
  try {
    text = JSON.stringify(config);
  } catch {
    return 'Редактор вернул настройку неверного формата.';
  }
  if (text.length > MAX_EDITOR_CONFIG_CHARS) return 'Настройка слишком большая. Уменьшите количество вопросов.';
  return null;
}

/** An editor message's type, or null for data that is not an editor message at all. */
export function editorMessageType(data: unknown): string | null {
  if (typeof data !== 'object' || data === null) return null;
  const type = (data as { type?: unknown }).type;
  return typeof type === 'string' ? type : null;
}
