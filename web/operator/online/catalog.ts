import { fieldFaultsText, readRecordList, type Faults } from '../../core/api/field-faults';
import { wholeRussianNumber } from '../../core/russian-locale';
import { serviceAddress } from './service-address';

/** One game of the store's catalog, as the pages read it. */
export interface CatalogGame {
  id: string;
  name: string;
  slug: string;
  shortDescription?: string;
  description?: string;
  tags?: string[];
  category?: { slug: string; name: string };
  coverUrl?: string;
  gallery?: string[];
  developer?: string;
  price: { free: boolean; amount: number; currency: string };
  rating?: { average: number | null; count: number };
  version: { version: string } | null;
}

export interface StoreCategory {
  slug: string;
  name: string;
}

type Fields = Record<string, unknown>;
const isRecord = (value: unknown): value is Fields =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const absent = (value: unknown) => value === undefined || value === null;
const isText = (value: unknown): value is string => typeof value === 'string';
const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** An optional field: absent gives none, the wrong type gives none and is noted. */
function optional<T>(value: unknown, name: string, faults: Faults, reader: (value: unknown) => T | undefined) {
  if (absent(value)) return undefined;
  const read = reader(value);
  if (read === undefined) faults.push(name);
  return read;
}

const textOf = (value: unknown) => (isText(value) ? value : undefined);

function textsOf(value: unknown): string[] | undefined {
  return Array.isArray(value) && value.every(isText) ? value : undefined;
}

function categoryOf(value: unknown): CatalogGame['category'] {
  return isRecord(value) && isText(value.slug) && value.slug !== '' && isText(value.name)
    ? { slug: value.slug, name: value.name }
    : undefined;
}

function ratingOf(value: unknown): CatalogGame['rating'] {
  if (!isRecord(value) || !(value.average === null || finite(value.average))) return undefined;
  if (!absent(value.count) && !finite(value.count)) return undefined;
  return { average: value.average, count: finite(value.count) ? value.count : 0 };
}

/**
 * A paid game shows its amount and currency, so without both it is no game; a free one shows
 * neither, so mistyped ones there are only left out.
 */
function priceOf(value: unknown, faults: Faults): CatalogGame['price'] | undefined {
  if (!isRecord(value) || typeof value.free !== 'boolean') return undefined;
  const { free, amount, currency } = value;
  if (!free && (!finite(amount) || !isText(currency) || currency === '')) return undefined;
  if (!absent(amount) && !finite(amount)) faults.push('price.amount');
  if (!absent(currency) && !isText(currency)) faults.push('price.currency');
  return { free, amount: finite(amount) ? amount : 0, currency: isText(currency) ? currency : '' };
}

function versionOf(value: unknown): { version: string } | undefined {
  return isRecord(value) && isText(value.version) && value.version !== '' ? { version: value.version } : undefined;
}

/**
 * A catalog record from the service, each field held to its type; a field of another type is left
 * out and its name put in `faults`. None when the record lacks what every tile shows (an id, a
 * name, a price). Image addresses the page may not load are left out too, but are no fault.
 */
export function readCatalogGame(value: unknown, serviceBase: string, faults: Faults = []): CatalogGame | null {
  if (!isRecord(value)) {
    faults.push('запись');
    return null;
  }
  const id = isText(value.id) && value.id !== '' ? value.id : undefined;
  const name = isText(value.name) && value.name.trim() !== '' ? value.name : undefined;
  const price = priceOf(value.price, faults);
  for (const [field, read] of [
    ['id', id],
    ['name', name],
    ['price', price],
  ] as const)
    if (read === undefined) faults.push(field);
  const slug = optional(value.slug, 'slug', faults, textOf);
  const tags = optional(value.tags, 'tags', faults, textsOf);
  const gallery = optional(value.gallery, 'gallery', faults, textsOf);
  const cover = optional(value.coverUrl, 'coverUrl', faults, textOf);
  const game = {
    shortDescription: optional(value.shortDescription, 'shortDescription', faults, textOf),
    description: optional(value.description, 'description', faults, textOf),
    tags,
    category: optional(value.category, 'category', faults, categoryOf),
    developer: optional(value.developer, 'developer', faults, textOf),
    rating: optional(value.rating, 'rating', faults, ratingOf),
    version: optional(value.version, 'version', faults, versionOf) ?? null,
  };
  if (id === undefined || name === undefined || price === undefined) return null;
  return {
    id,
    name,
    slug: slug ?? '',
    ...game,
    price,
    coverUrl: serviceAddress(cover, serviceBase) || undefined,
    gallery: gallery?.map((address) => serviceAddress(address, serviceBase)).filter((address) => address !== ''),
  };
}

/**
 * The readable games of a catalog list, and when some fields or games had to be left out, the
 * operator's text that says which (empty when none).
 */
export function readCatalog(list: readonly unknown[], serviceBase: string): { games: CatalogGame[]; faults: string } {
  const { records, named } = readRecordList(
    list,
    (value, found) => readCatalogGame(value, serviceBase, found),
    (game, place) => (game ? `«${game.name}»` : `игра №${place} не показана`),
  );
  return { games: records, faults: fieldFaultsText(named) };
}

/** One chip per category slug, at its first place, named as its last game names it. */
export function storeCategories(games: readonly CatalogGame[]): StoreCategory[] {
  const bySlug = new Map<string, string>();
  for (const game of games) if (game.category) bySlug.set(game.category.slug, game.category.name);
  return [...bySlug].map(([slug, name]) => ({ slug, name }));
}

export function filterCatalog(games: readonly CatalogGame[], search: string, category: string): CatalogGame[] {
  const needle = search.trim().toLowerCase();
  return games.filter((game) => {
    if (category !== '' && game.category?.slug !== category) return false;
    if (needle === '') return true;
    const haystack = [game.name, game.shortDescription ?? '', game.description ?? '', ...(game.tags ?? [])]
      .join(' ')
      .toLowerCase();
    return haystack.includes(needle);
  });
}

export function storePrice(game: Pick<CatalogGame, 'price'>): string {
  if (game.price.free) return 'Бесплатно';
  const currency = game.price.currency === 'RUB' ? '₽' : game.price.currency;
  return `${wholeRussianNumber(game.price.amount)} ${currency}`;
}

export function storeRating(game: Pick<CatalogGame, 'rating'>): string {
  const rating = game.rating;
  if (!rating || !rating.count || rating.average === null) return 'Нет отзывов';
  return `★ ${rating.average.toFixed(1).replace('.', ',')} · ${rating.count}`;
}
