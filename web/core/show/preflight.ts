import type { MediaFileCheck } from '../media/file-head';
import type { LocalGame } from '../repos/game-port';
import type { Repositories } from '../repos/types';
import { MEDIA_SCHEME } from '../media/media-url';
import type { MediaItem } from '../media/media-types';
import type { Block, Show } from './model';
import type { PreflightResult } from './runtime-types';

type Lookup = (id: string) => Promise<MediaItem | undefined>;
type Sources = Pick<Repositories, 'media' | 'games'>;

interface Finders {
  media: Lookup;
  game: (gameId: string) => Promise<LocalGame | undefined>;
  /** Whether an item's file is gone from disk; false where nobody can tell. */
  missing: (item: MediaItem) => Promise<boolean>;
}

interface Messages {
  errors: string[];
  warnings: string[];
}

/** A host-imported file: a POSIX path, or a drive letter and a colon. */
function isAbsolutePath(path: string): boolean {
  return path.startsWith('/') || /^[A-Za-z]:/.test(path);
}

function isDemoEntry(item: MediaItem): boolean {
  return item.sizeBytes === 0 && !item.path.startsWith(MEDIA_SCHEME) && !isAbsolutePath(item.path);
}

const NOT_OF_KIND: Record<MediaItem['kind'], string> = {
  video: 'не является видеофайлом',
  audio: 'не является аудиофайлом',
  image: 'не является изображением',
};

/**
 * Looks the item up and adds the error for a missing item, one of another kind, or one whose file
 * is gone from disk: a block that cannot play is better known before the show than on a dark stage.
 */
async function checkMedia(
  title: string,
  id: string,
  kind: MediaItem['kind'],
  missing: string,
  finders: Finders,
  out: Messages,
): Promise<MediaItem | undefined> {
  const item = await finders.media(id);
  if (!item) out.errors.push(`Блок «${title}»: ${missing} (${id})`);
  else if (item.kind !== kind) out.errors.push(`Блок «${title}»: «${item.title}» ${NOT_OF_KIND[kind]}`);
  else if (await finders.missing(item)) out.errors.push(`Блок «${title}»: файл не найден на диске (${item.path})`);
  return item;
}

async function checkBlock(block: Block, find: Finders, out: Messages) {
  switch (block.type) {
    case 'video': {
      const item = await checkMedia(block.title, block.mediaId, 'video', 'видео не найдено в медиатеке', find, out);
      if (item?.kind === 'video' && isDemoEntry(item)) {
        out.warnings.push(`Блок «${block.title}»: видео зарегистрировано без файла (демо-медиатека)`);
      }
      return;
    }
    case 'music':
      await checkMedia(block.title, block.mediaId, 'audio', 'трек не найден в медиатеке', find, out);
      return;
    case 'av':
      await checkMedia(block.title, block.audioId, 'audio', 'аудио не найдено в медиатеке', find, out);
      await checkMedia(block.title, block.videoId, 'video', 'видеофон не найден в медиатеке', find, out);
      return;
    case 'game': {
      const game = await find.game(block.gameId);
      if (!game) out.errors.push(`Блок «${block.title}»: игра не установлена (${block.gameId})`);
      else if (block.packageVersion && block.packageVersion !== game.packageVersion) {
        out.errors.push(
          `Блок «${block.title}»: версия игры ${game.packageVersion} не совпадает с требуемой ${block.packageVersion}`,
        );
      }
      return;
    }
    case 'splash':
      if (block.imageId) {
        await checkMedia(block.title, block.imageId, 'image', 'изображение заставки не найдено в медиатеке', find, out);
      }
      return;
    case 'chat':
      out.warnings.push(
        `Блок «${block.title}»: чат требует подключения к интернету (офлайн-запуск показывает заставку/fallback)`,
      );
      return;
    case 'visualizer':
      out.warnings.push(
        `Блок «${block.title}»: анимация реагирует на музыку из DJ-пульта — включите трек, иначе будет тихая заставка`,
      );
      return;
    default:
      return;
  }
}

/**
 * The installed games are asked for once per check: inside the host every listing is a host
 * command. Each file is asked after once, however many blocks use it.
 */
function finders(repos: Sources, files: MediaFileCheck | undefined): Finders {
  let games: Promise<LocalGame[]> | undefined;
  const gone = new Map<string, Promise<boolean>>();
  return {
    media: (id) => repos.media.getMedia(id),
    game: async (gameId) => (await (games ??= repos.games.listInstalled())).find((game) => game.gameId === gameId),
    missing: (item) => {
      if (!files) return Promise.resolve(false);
      let asked = gone.get(item.path);
      if (!asked) gone.set(item.path, (asked = files.missing(item).catch(() => false)));
      return asked;
    },
  };
}

/**
 * Blocks are checked side by side, each file question asked at once rather than one after another,
 * and their messages joined in program order.
 */
export async function preflightShow(
  show: Show | null,
  repos: Sources,
  files?: MediaFileCheck,
): Promise<PreflightResult> {
  if (!show) return { ok: false, warnings: [], errors: ['Шоу не загружено'] };
  const find = finders(repos, files);
  const each = await Promise.all(
    show.blocks.map(async (block) => {
      const out: Messages = { errors: [], warnings: [] };
      await checkBlock(block, find, out);
      return out;
    }),
  );
  const errors = each.flatMap((out) => out.errors);
  return { ok: errors.length === 0, warnings: each.flatMap((out) => out.warnings), errors };
}
