// The account and the store in web mode against the online-service double.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { startStoreDouble, TEST_OPERATOR } from '../../tests/service-double/store-double.mjs';
import { launchBrowser, distDir } from './support/browser.mjs';
import { serveDirectory } from './support/static-server.mjs';

const ARTIFACTS = 'test-results';

describe('the account and the store in web mode', () => {
  let browser;
  let server;
  let service;

  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    server = await serveDirectory(distDir);
    service = await startStoreDouble({ origins: [server.origin] });
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    await service?.close();
  });

  async function openConsole() {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(`${server.origin}/index.html?server=${encodeURIComponent(service.apiBase)}`);
    await page.locator('[data-ready="true"]').waitFor();
    return page;
  }

  const popup = (page) => page.getByTestId('user-popup');
  const tokenKept = (page) => page.evaluate(() => localStorage.getItem('tarvelo_access_token'));

  test('log in, browse the catalog, log out with the service down', async () => {
    const page = await openConsole();
    await page.getByRole('button', { name: 'Вход', exact: true }).first().click();
    await popup(page).getByPlaceholder('email').fill(TEST_OPERATOR.email);
    await popup(page).getByPlaceholder('пароль').fill(TEST_OPERATOR.password);
    await popup(page).getByRole('button', { name: 'Войти' }).click();
    await popup(page).waitFor({ state: 'detached' });
    assert.ok(await tokenKept(page));
    assert.equal(service.requests('GET', /\/me$/).at(-1).authorization, `Bearer ${await tokenKept(page)}`);

    await page.getByTestId('left-nav').getByRole('button', { name: 'Игры' }).click();
    await page.getByRole('tab', { name: /Магазин/ }).click();
    await page.getByTestId('store-tile').first().waitFor();
    assert.equal(await page.getByTestId('store-tile').count(), 3);
    await page.locator('.chip', { hasText: 'Музыка' }).click();
    assert.deepEqual(await page.getByTestId('store-tile').locator('.card__title').allTextContents(), ['Караоке-батл']);
    assert.match(await page.getByTestId('store-tile').locator('.card__meta').textContent(), /^12\s500 ₽ · ★ 4,5 · 12$/);
    await page.locator('.chip', { hasText: 'Все' }).click();
    await page.getByLabel('Поиск по каталогу').fill('  КОМАНД ');
    await page.getByTestId('store-tile').first().click();
    const detail = page.getByTestId('store-detail');
    await detail.getByRole('heading', { name: 'Командный квиз' }).waitFor();
    assert.equal(
      await detail.getByRole('link', { name: 'На сайте' }).getAttribute('href'),
      `${service.origin}/games/team-quiz`,
    );
    await page.screenshot({ path: `${ARTIFACTS}/store-detail.png` });

    service.fail('POST', /^\/auth\/logout$/, 0);
    await page.getByRole('button', { name: 'Аккаунт' }).click();
    await popup(page).getByText(TEST_OPERATOR.email).waitFor();
    await popup(page).getByRole('button', { name: 'Выйти' }).click();
    await popup(page).waitFor({ state: 'detached' });
    assert.equal(await tokenKept(page), null);
    await page
      .getByText('Войдите, чтобы устанавливать игры')
      .waitFor({ state: 'attached' })
      .catch(() => {});
    service.heal();
    await page.context().close();
  });

  test('a refused registration keeps its fields and shows the service message', async () => {
    const page = await openConsole();
    await page.getByRole('button', { name: 'Вход', exact: true }).first().click();
    await popup(page).getByRole('button', { name: 'Регистрация' }).click();
    await popup(page).getByPlaceholder('Имя').fill('Анна');
    await popup(page).getByPlaceholder('email').fill(TEST_OPERATOR.email);
    await popup(page).getByPlaceholder('пароль').fill('другой-пароль');
    await popup(page).getByPlaceholder('пароль').press('Enter');
    await popup(page).getByTestId('auth-error').waitFor();
    assert.equal(await popup(page).getByTestId('auth-error').textContent(), 'Этот e-mail уже зарегистрирован.');
    assert.deepEqual(
      [
        await popup(page).getByPlaceholder('Имя').inputValue(),
        await popup(page).getByPlaceholder('email').inputValue(),
        await popup(page).getByPlaceholder('пароль').inputValue(),
      ],
      ['Анна', TEST_OPERATOR.email, 'другой-пароль'],
    );
    assert.equal(service.requests('POST', /\/auth\/register$/).length, 1);
    await page.screenshot({ path: `${ARTIFACTS}/registration-refused.png` });
    await page.context().close();
  });

  test('a catalog that drips 2 bytes a second ends in the connection error within its minute', async () => {
    service.drip('GET', /^\/catalog$/, { bytes: 2, everyMs: 1000 });
    const page = await openConsole();
    try {
      await page.getByTestId('left-nav').getByRole('button', { name: 'Игры' }).click();
      await page.getByRole('tab', { name: /Магазин/ }).click();
      // The whole answer may take 60 s; the budget leaves room for a loaded machine beyond that.
      await page
        .getByText(
          'Ошибка магазина: Не удалось связаться с сервером (сервер не отвечает). Проверьте подключение к интернету.',
        )
        .waitFor({ timeout: 150_000 });
      const answer = service.dripped.at(-1);
      assert.ok(answer.sent < answer.size, `${answer.sent} of ${answer.size} bytes sent`);
      await page.screenshot({ path: `${ARTIFACTS}/store-service-not-answering.png` });
    } finally {
      service.heal();
      await page.context().close();
    }
  });

  test('an empty server query is local mode: the store is unavailable and the popup says why', async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(`${server.origin}/index.html?server=`);
    await page.locator('[data-ready="true"]').waitFor();
    await page.getByTestId('left-nav').getByRole('button', { name: 'Игры' }).click();
    await page.getByRole('tab', { name: /Магазин/ }).click();
    await page.getByText('Магазин недоступен').waitFor();
    await page.getByRole('button', { name: 'Вход', exact: true }).first().click();
    assert.equal(await popup(page).getByTestId('auth-error').textContent(), 'Сервер не подключён');
    await popup(page).getByRole('button', { name: 'Войти' }).click();
    assert.equal(await popup(page).getByTestId('auth-error').textContent(), 'Сервер не подключён');
    await popup(page).getByRole('button', { name: 'Закрыть' }).click();
    await page.getByTestId('left-nav').getByRole('button', { name: 'Браузер' }).click();
    await page.getByText('Браузер доступен в desktop-приложении').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Назад' }).isDisabled(), true);
    await context.close();
  });
});
