import { builderBlock, type BlockSources } from '../../../core/show/defaults';
import { BLOCK_TYPES, type Block, type BlockType } from '../../../core/show/model';
import { paletteById, VISUALIZER_PRESETS } from '../../../core/visualizer/presets';

type Loose = Record<string, unknown>;

const DEFAULT_COLOR = '#1e3a8a';
const OTHER_DRAFT_COLORS: [string, string, string] = ['#8b7bff', '#5b8cff', '#3ee0a1'];

/** Absent and null are missing; an empty text is a value the operator chose. */
function has(draft: Loose, key: string): boolean {
  return draft[key] !== undefined && draft[key] !== null;
}

function pick<T>(draft: Loose, key: string, fallback: T): T {
  return has(draft, key) ? (draft[key] as T) : fallback;
}

function titleOf(draft: Loose): string {
  if (has(draft, 'title')) return draft.title as string;
  if (has(draft, 'label')) return draft.label as string;
  return 'Блок';
}

function chatSession(value: unknown): number {
  const number = Number(value);
  return Number.isFinite(number) ? number : 0;
}

export function isBlockType(value: unknown): value is BlockType {
  return (BLOCK_TYPES as readonly unknown[]).includes(value);
}

/**
 * The draft rebuilt as another type: its id and title stay, the new type's fields come from the
 * draft where it has them, else from a new block's defaults. A game keeps no version, so the start
 * check accepts whichever version of the game is installed.
 */
export function changeDraftType(draft: Block, type: unknown, sources: BlockSources): Block {
  if (!isBlockType(type)) return draft;
  const old = draft as unknown as Loose;
  const fresh = builderBlock(type, draft.id, sources) as unknown as Loose;
  const from = (key: string) => pick(old, key, fresh[key]);
  const base = { type, id: draft.id };
  const title = titleOf(old);
  switch (type) {
    case 'splash':
      return { ...base, type, title, color: pick(old, 'color', DEFAULT_COLOR) };
    case 'video':
    case 'music':
      return { ...base, type, title, mediaId: from('mediaId') as string, loop: from('loop') as boolean };
    case 'av':
      return {
        ...base,
        type,
        title,
        audioId: from('audioId') as string,
        videoId: from('videoId') as string,
        loop: from('loop') as boolean,
      };
    case 'game':
      return { ...base, type, title, gameId: from('gameId') as string };
    case 'pause':
      return { ...base, type, label: pick(old, 'label', 'Пауза') };
    case 'chat':
      return {
        ...base,
        type,
        title,
        chatSessionId: chatSession(from('chatSessionId')),
        publicCode: from('publicCode') as string,
      };
    case 'visualizer': {
      const block: Loose = {
        ...base,
        title,
        preset: from('preset'),
        palette: from('palette'),
      };
      if (has(old, 'colors')) block.colors = old.colors;
      if (has(old, 'background')) block.background = old.background;
      Object.assign(block, {
        sensitivity: from('sensitivity'),
        smoothing: from('smoothing'),
        glow: from('glow'),
        randomize: old.randomize === true,
      });
      return block as unknown as Block;
    }
  }
}

/** The name the operator edits: a pause's label, any other block's title. */
export function draftTitleOf(draft: Block | null): string {
  if (!draft) return '';
  const loose = draft as unknown as Loose;
  if (has(loose, 'title')) return String(loose.title);
  if (has(loose, 'label')) return String(loose.label);
  return '';
}

export function withDraftTitle(draft: Block, title: string): Block {
  return draft.type === 'pause' ? { ...draft, label: title } : ({ ...draft, title } as Block);
}

export function visualizerDraftColors(draft: Block | null): [string, string, string] {
  if (draft?.type !== 'visualizer') return [...OTHER_DRAFT_COLORS];
  if (Array.isArray(draft.colors) && draft.colors.length === 3) return [...draft.colors] as [string, string, string];
  return [...paletteById(draft.palette ?? 'violet').colors];
}

export function visualizerPresetHint(draft: Block | null): string {
  if (draft?.type !== 'visualizer') return '';
  return VISUALIZER_PRESETS.find((preset) => preset.id === (draft.preset ?? 'bars'))?.hint ?? '';
}

/** The JSON text a draft is compared with: its block's, or none when that block does not exist. */
export function blockText(blocks: readonly Block[] | undefined, index: number): string | undefined {
  const block = index >= 0 ? blocks?.[index] : undefined;
  return block === undefined ? undefined : JSON.stringify(block);
}

/**
 * A draft differs from its block when their JSON texts differ; a new block is always unsaved. The
 * block's text is taken once per selection, so an edit of the draft costs one serialisation.
 */
export function isDraftDirty(draft: Block | null, selectedIndex: number, savedText: string | undefined): boolean {
  if (!draft) return false;
  if (selectedIndex < 0) return true;
  return savedText !== undefined && JSON.stringify(draft) !== savedText;
}
