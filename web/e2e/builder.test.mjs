import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { ARTIFACTS, webModeSuite } from './support/web-mode.mjs';

const TYPES = ['splash', 'video', 'music', 'av', 'game', 'chat', 'visualizer', 'pause'];
// A 2 × 2 PNG, red and blue: small enough to write inline, real enough for an image element.
const PICTURE_B64 =
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAE0lEQVR4nGM4YRNgE3WCAYiBLAAlogVl+H7/lgAAAABJRU5ErkJggg==';

describe('the program builder in web mode', () => {
  const suite = webModeSuite();

  async function openOperator(context) {
    const operator = await context.newPage();
    await operator.goto(`${suite.server.origin}/index.html?server=`);
    await operator.locator('[data-ready="true"]').waitFor();
    return operator;
  }

  const storedProgram = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('tarvelo:program')));

  test('a program of every block type is saved to a file and loaded back unchanged', async () => {
    const context = await suite.browser.newContext({ viewport: { width: 1440, height: 900 }, acceptDownloads: true });
    const operator = await openOperator(context);
    await operator.getByTestId('open-builder').click();
    const builder = operator.getByTestId('program-builder');
    for (const type of TYPES) {
      await builder.getByTestId('start-add').click();
      await builder.locator(`.type[data-type="${type}"]`).click();
      await builder.getByTestId('draft-title').fill(`Блок ${type}`);
      await builder.getByTestId('apply-draft').click();
      await builder.getByTestId('draft-state').filter({ hasText: '✓ Все изменения сохранены' }).waitFor();
    }
    await builder.getByTestId('program-title').fill('Вечер: всё сразу!');
    await builder.getByTestId('program-title').press('Enter');
    assert.equal(await builder.getByTestId('builder-row').count(), 3 + TYPES.length);
    await builder
      .getByTestId('builder-row')
      .nth(3 + TYPES.indexOf('visualizer'))
      .click();
    await operator.screenshot({ path: join(ARTIFACTS, 'builder-visualizer.png') });

    const saved = await storedProgram(operator);
    const [download] = await Promise.all([
      operator.waitForEvent('download'),
      builder.getByTestId('save-program').click(),
    ]);
    assert.equal(download.suggestedFilename(), 'вечер-всё-сразу-.json');
    const file = join(ARTIFACTS, 'saved-program.json');
    await download.saveAs(file);
    const text = readFileSync(file, 'utf8');
    assert.deepEqual(JSON.parse(text), saved);
    assert.equal(text, JSON.stringify(saved, null, 2));
    assert.deepEqual(
      JSON.parse(text)
        .blocks.slice(3)
        .map((block) => block.type),
      TYPES,
    );

    // Another program in between, so the loaded one has to come from the file.
    await builder.getByTestId('program-title').fill('Другое');
    await builder.getByTestId('program-title').blur();
    await builder.getByTestId('builder-row').first().click();
    await builder.getByTestId('program-file-input').setInputFiles(file);
    await operator.waitForFunction(
      () => JSON.parse(localStorage.getItem('tarvelo:program')).title === 'Вечер: всё сразу!',
    );
    assert.deepEqual(await storedProgram(operator), saved);
    assert.equal(await builder.getByTestId('program-title').inputValue(), 'Вечер: всё сразу!');
    assert.equal(
      await builder
        .getByTestId('builder-settings')
        .textContent()
        .then((t) => t.includes('Добавить блок')),
      true,
    );

    const broken = join(ARTIFACTS, 'broken-program.json');
    writeFileSync(broken, JSON.stringify({ title: 'x', blocks: [{ id: 'no-type' }] }));
    await builder.getByTestId('program-file-input').setInputFiles(broken);
    await operator.locator('.status-bar__error', { hasText: 'Неверный формат файла программы' }).waitFor();
    assert.deepEqual(await storedProgram(operator), saved);
    await context.close();
  });

  test('a picture in the media store becomes a splash through the placement dialog', async () => {
    const context = await suite.browser.newContext({ viewport: { width: 1440, height: 900 } });
    const operator = await openOperator(context);
    await operator.evaluate(async (b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const item = {
        id: 'media-1',
        title: 'Фото зала',
        path: 'media://media-1',
        kind: 'image',
        mime: 'image/png',
        sizeBytes: bytes.length,
        folderId: null,
        importedAt: new Date().toISOString(),
      };
      const db = await new Promise((resolve, reject) => {
        const open = indexedDB.open('tarvelo-media', 2);
        open.onupgradeneeded = () => {
          for (const store of ['blobs', 'meta'])
            if (!open.result.objectStoreNames.contains(store)) open.result.createObjectStore(store);
        };
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(open.error);
      });
      await new Promise((resolve, reject) => {
        const tx = db.transaction(['blobs', 'meta'], 'readwrite');
        tx.objectStore('blobs').put(new Blob([bytes], { type: 'image/png' }), 'media-1');
        tx.objectStore('meta').put({ media: [item], folders: [] }, 'media-meta');
        tx.oncomplete = resolve;
        tx.onerror = () => reject(tx.error);
      });
      db.close();
    }, PICTURE_B64);
    await operator.reload();
    await operator.locator('[data-ready="true"]').waitFor();

    // The library panel's "use" event, as the library would send it.
    const use = (item) =>
      operator.evaluate((picked) => {
        const pinia = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia;
        pinia._s.get('media-use').openUseMedia(picked);
      }, item);
    const picture = { id: 'media-1', title: 'Фото зала', kind: 'image' };

    await use(picture);
    const dialog = operator.getByTestId('use-media-dialog');
    await dialog.waitFor();
    assert.equal(await dialog.getByTestId('use-mode-new').isChecked(), true);
    await operator.screenshot({ path: join(ARTIFACTS, 'use-media-dialog.png') });
    await dialog.getByTestId('use-apply').click();
    await operator.getByTestId('media-toast').filter({ hasText: 'В программу добавлен блок «Фото зала»' }).waitFor();
    const program = await storedProgram(operator);
    assert.deepEqual(
      { ...program.blocks.at(-1), id: 'x' },
      { type: 'splash', id: 'x', title: 'Фото зала', imageId: 'media-1', color: '#111827' },
    );

    // With the builder open on the first splash, the picture goes into that splash.
    await operator.getByTestId('open-builder').click();
    const builder = operator.getByTestId('program-builder');
    await builder.getByTestId('builder-row').first().click();
    await use(picture);
    assert.equal(await dialog.getByTestId('use-mode-existing').isChecked(), true);
    assert.equal(await dialog.getByTestId('use-target').inputValue(), '0');
    await dialog.getByTestId('use-apply').click();
    await operator.getByTestId('media-toast').filter({ hasText: 'Файл «Фото зала» подставлен в блок 1' }).waitFor();
    const splash = builder.locator('.screen .splash');
    await operator.waitForFunction(() =>
      getComputedStyle(document.querySelector('.screen .splash')).backgroundImage.includes('blob:'),
    );
    assert.equal(await builder.getByTestId('splash-image').inputValue(), 'media-1');
    assert.match(await splash.evaluate((el) => getComputedStyle(el).backgroundImage), /linear-gradient.*url\("blob:/);
    await operator.screenshot({ path: join(ARTIFACTS, 'builder-splash-picture.png') });
    await context.close();
  });
});
