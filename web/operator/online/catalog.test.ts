import { describe, expect, test } from 'vitest';
import {
  filterCatalog,
  readCatalog,
  readCatalogGame,
  storeCategories,
  storePrice,
  storeRating,
  type CatalogGame,
} from './catalog';

const game = (fields: Partial<CatalogGame> & { id: string }): CatalogGame => ({
  name: fields.id,
  slug: '',
  price: { free: true, amount: 0, currency: 'RUB' },
  version: { version: '1.0.0' },
  ...fields,
});

// The separators the Russian number format uses on this engine, whatever they are.
const group = new Intl.NumberFormat('ru-RU').formatToParts(12500).find((part) => part.type === 'group')!.value;

describe('storePrice', () => {
  test.each<[string, CatalogGame['price'], string]>([
    ['free', { free: true, amount: 500, currency: 'RUB' }, 'Бесплатно'],
    ['roubles get their sign', { free: false, amount: 12500, currency: 'RUB' }, `12${group}500 ₽`],
    ['another currency keeps its code', { free: false, amount: 12500, currency: 'EUR' }, `12${group}500 EUR`],
    ['a fraction is rounded to whole', { free: false, amount: 99.6, currency: 'RUB' }, '100 ₽'],
    ['a small amount has no group', { free: false, amount: 990, currency: 'USD' }, '990 USD'],
  ])('%s', (_, price, text) => {
    expect(storePrice({ price })).toBe(text);
  });
});

describe('storeRating', () => {
  test.each<[string, CatalogGame['rating'], string]>([
    ['no rating', undefined, 'Нет отзывов'],
    ['no count', { average: 4.2, count: 0 }, 'Нет отзывов'],
    ['a null average', { average: null, count: 3 }, 'Нет отзывов'],
    ['one decimal with a comma', { average: 4.46, count: 12 }, '★ 4,5 · 12'],
    ['a whole average keeps its decimal', { average: 5, count: 1 }, '★ 5,0 · 1'],
  ])('%s', (_, rating, text) => {
    expect(storeRating({ rating })).toBe(text);
  });
});

describe('storeCategories and filterCatalog', () => {
  const catalog = [
    game({ id: 'quiz', name: 'Квиз для двоих', category: { slug: 'quiz', name: 'Викторины' }, tags: ['команды'] }),
    game({ id: 'karaoke', name: 'Караоке', category: { slug: 'music', name: 'Музыка' }, description: 'Поём хором' }),
    game({ id: 'plain', name: 'Без категории' }),
    game({ id: 'quiz-2', name: 'Квиз-2', category: { slug: 'quiz', name: 'Квизы' } }),
  ];

  test('a slug keeps its first place and its last name', () => {
    expect(storeCategories(catalog)).toEqual([
      { slug: 'quiz', name: 'Квизы' },
      { slug: 'music', name: 'Музыка' },
    ]);
  });

  test.each<[string, string, string, string[]]>([
    ['nothing chosen', '', '', ['quiz', 'karaoke', 'plain', 'quiz-2']],
    ['a category', '', 'quiz', ['quiz', 'quiz-2']],
    ['search trimmed and in any case', '  КВИЗ ', '', ['quiz', 'quiz-2']],
    ['search finds tags', 'команды', '', ['quiz']],
    ['search finds the description', 'хором', '', ['karaoke']],
    ['category and search together', 'хором', 'quiz', []],
  ])('%s', (_, search, category, ids) => {
    expect(filterCatalog(catalog, search, category).map((g) => g.id)).toEqual(ids);
  });
});

describe('readCatalogGame', () => {
  const BASE = 'https://service.tarvelo.example/api/v1';

  test('only https images are kept', () => {
    const read = readCatalogGame(
      {
        id: 'x',
        name: 'X',
        price: { free: true },
        coverUrl: 'http://evil.example/c.png',
        gallery: ['https://cdn.example/1.png', 'javascript:x', 'http://evil.example/2.png'],
      },
      BASE,
    );
    expect(read).toMatchObject({ coverUrl: undefined, gallery: ['https://cdn.example/1.png'] });
  });

  test.each<[string, unknown, string[]]>([
    ['not a record', 'quiz', ['запись']],
    ['no id', { name: 'x', price: { free: true } }, ['id']],
    ['a blank name', { id: 'x', name: '  ', price: { free: true } }, ['name']],
    ['no price', { id: 'x', name: 'x' }, ['price']],
    ['a price without free', { id: 'x', name: 'x', price: { amount: 1 } }, ['price']],
    ['a paid price without an amount', { id: 'x', name: 'x', price: { free: false, currency: 'RUB' } }, ['price']],
    ['a paid price in no currency', { id: 'x', name: 'x', price: { free: false, amount: 5, currency: 1 } }, ['price']],
  ])('%s is dropped and named', (_, value, named) => {
    const faults: string[] = [];
    expect(readCatalogGame(value, BASE, faults)).toBeNull();
    expect(faults).toEqual(named);
  });

  test('mistyped optional fields are left out and named; absent and null ones are no fault', () => {
    const faults: string[] = [];
    const read = readCatalogGame(
      {
        id: 'x',
        name: 'X',
        slug: 7,
        tags: ['a', 3, null],
        category: { slug: '' },
        rating: { average: 'high', count: '9' },
        price: { free: true, amount: 'lots', currency: 5 },
        version: { version: 2 },
        description: null,
        developer: ['me'],
      },
      BASE,
      faults,
    );
    expect(read).toMatchObject({
      slug: '',
      tags: undefined,
      category: undefined,
      rating: undefined,
      version: null,
      description: undefined,
      developer: undefined,
    });
    expect(read?.price).toEqual({ free: true, amount: 0, currency: '' });
    expect(faults).toEqual([
      'price.amount',
      'price.currency',
      'slug',
      'tags',
      'category',
      'developer',
      'rating',
      'version',
    ]);
  });

  test('a catalog names at most five faulty games and counts the rest', () => {
    const list = Array.from({ length: 8 }, (_, i) => ({ id: `g${i}`, name: `G${i}`, price: { free: true }, slug: i }));
    const { games, faults } = readCatalog([...list, { id: 'ok', name: 'OK', price: { free: true } }], BASE);
    expect(games).toHaveLength(9);
    expect(faults).toBe(
      'Сервер прислал поля неверного типа, они пропущены — «G0»: slug; «G1»: slug; «G2»: slug; «G3»: slug; «G4»: slug; и ещё 3',
    );
    expect(readCatalog(list.slice(0, 0), BASE).faults).toBe('');
  });
});
