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
const optionalText = (value: unknown) => (typeof value === 'string' ? value : undefined);
const finite = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);

function readCategory(value: unknown): CatalogGame['category'] {
  if (!isRecord(value) || typeof value.slug !== 'string' || value.slug === '') return undefined;
  return { slug: value.slug, name: typeof value.name === 'string' ? value.name : value.slug };
}

function readRating(value: unknown): CatalogGame['rating'] {
  if (!isRecord(value)) return undefined;
  return { average: finite(value.average), count: finite(value.count) ?? 0 };
}

function readVersion(value: unknown): CatalogGame['version'] {
  return isRecord(value) && typeof value.version === 'string' && value.version !== ''
    ? { version: value.version }
    : null;
}

/**
 * A catalog record from the service, its fields checked and given their types; none when it lacks
 * what every tile shows (an id, a name, a price). Image addresses the page may not load are dropped.
 */
export function readCatalogGame(value: unknown, serviceBase: string): CatalogGame | null {
  if (!isRecord(value) || typeof value.id !== 'string' || value.id === '' || typeof value.name !== 'string')
    return null;
  const price = value.price;
  if (!isRecord(price) || typeof price.free !== 'boolean') return null;
  const strings = (list: unknown) =>
    Array.isArray(list) ? list.filter((item): item is string => typeof item === 'string') : undefined;
  return {
    id: value.id,
    name: value.name,
    slug: typeof value.slug === 'string' ? value.slug : '',
    shortDescription: optionalText(value.shortDescription),
    description: optionalText(value.description),
    tags: strings(value.tags),
    category: readCategory(value.category),
    coverUrl: serviceAddress(value.coverUrl, serviceBase) || undefined,
    gallery: strings(value.gallery)
      ?.map((address) => serviceAddress(address, serviceBase))
      .filter((address) => address !== ''),
    developer: optionalText(value.developer),
    price: {
      free: price.free,
      amount: finite(price.amount) ?? 0,
      currency: typeof price.currency === 'string' ? price.currency : '',
    },
    rating: readRating(value.rating),
    version: readVersion(value.version),
  };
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
