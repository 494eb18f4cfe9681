// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { describe, expect, test } from 'vitest';
import { storePrice, storeRating, type CatalogGame } from '../../online/catalog';
import GamesStore from './GamesStore.vue';

const quiz: CatalogGame = {
  id: 'app.tarvelo.team-quiz',
  name: 'Командный квиз',
  slug: 'team quiz',
  price: { free: true, amount: 0, currency: 'RUB' },
  version: { version: '1.0.0' },
  gallery: ['https://cdn.tarvelo.example/1.png'],
};

function store(props: Record<string, unknown> = {}) {
  return mount(GamesStore, {
    props: {
      myGames: [],
      installedCount: 0,
      catalogGames: [quiz],
      filteredCatalogGames: [quiz],
      storeCategories: [],
      selectedStoreGame: null,
      installProgress: 0,
      installLabel: '',
      installingGameId: null,
      installCancellable: false,
      isAuthed: true,
      serverConnected: true,
      storeMsg: null,
      siteBaseUrl: 'https://service.tarvelo.example',
      isGameInstalled: () => false,
      storePrice,
      storeRating,
      tab: 'store',
      search: '',
      category: '',
      selectedId: null,
      ...props,
    },
  });
}

describe('the games panel', () => {
  test('without a server the store says it is unavailable', () => {
    const text = store({ serverConnected: false }).text();
    expect(text).toContain('Магазин недоступен');
    expect(text).toContain('Сервер не подключён.');
    expect(text).toContain('?server=<url>');
  });

  test.each<[string, Record<string, unknown>, string]>([
    ['an empty catalog', { catalogGames: [], filteredCatalogGames: [] }, 'Каталог пуст.'],
    ['a search that finds nothing', { filteredCatalogGames: [] }, 'Ничего не нашлось — измените запрос.'],
  ])('%s says so', (_, props, text) => {
    expect(store(props).text()).toContain(text);
  });

  test('no installed games offer the way to the store', async () => {
    const wrapper = store({ tab: 'mine' });
    expect(wrapper.text()).toContain('Игр пока нет');
    await wrapper
      .findAll('button')
      .find((b) => b.text() === 'Перейти в магазин')!
      .trigger('click');
    expect(wrapper.emitted('update:tab')).toEqual([['store']]);
  });

  test('a game without a package cannot be installed and says the package is being prepared', () => {
    const wrapper = store({ selectedStoreGame: { ...quiz, version: null } });
    expect(wrapper.text()).toContain('Бесплатно · пакет готовится');
    expect(
      wrapper
        .findAll('button')
        .find((b) => b.text() === 'Установить')!
        .attributes('disabled'),
    ).toBeDefined();
  });

  test('the detail links the site with the slug encoded, in a new context without opener, and its gallery', () => {
    const wrapper = store({ selectedStoreGame: quiz });
    const site = wrapper.findAll('a').find((a) => a.text() === 'На сайте')!;
    expect(site.attributes()).toMatchObject({
      href: 'https://service.tarvelo.example/games/team%20quiz',
      target: '_blank',
      rel: 'noopener noreferrer',
    });
    const shot = wrapper.get('a[title="Скриншот 1"] img');
    expect(shot.attributes()).toMatchObject({ alt: 'Командный квиз — скриншот 1', loading: 'lazy' });
  });

  test('while this game installs, the detail shows its progress and the label', () => {
    const wrapper = store({
      selectedStoreGame: quiz,
      installingGameId: quiz.id,
      installProgress: 42,
      installLabel: 'Скачивание 42%',
    });
    expect(wrapper.get('[data-testid="install-label"]').text()).toBe('Скачивание 42%');
    expect(wrapper.get('.detail__actions .bar > div').attributes('style')).toContain('width: 42%');
  });

  test('a download that can still be stopped offers "Отменить", and an installation does not', async () => {
    const downloading = store({
      selectedStoreGame: quiz,
      installingGameId: quiz.id,
      installLabel: 'Скачивание 42%',
      installCancellable: true,
    });
    await downloading.get('.detail__actions button').trigger('click');
    expect(downloading.get('.detail__actions button').text()).toBe('Отменить');
    expect(downloading.emitted('cancel-install')).toHaveLength(1);
    const installing = store({
      selectedStoreGame: quiz,
      installingGameId: quiz.id,
      installLabel: 'Установка…',
      installCancellable: false,
    });
    expect(installing.find('.detail__actions button').exists()).toBe(false);
  });
});
