import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { toneWav } from './support/tones.mjs';
import { ARTIFACTS, openOperatorTab, openStageTab, webModeSuite } from './support/web-mode.mjs';

// A 64 × 48 PNG made by ffmpeg once: a colour field real enough to decode and scale.
const PICTURE_B64 =
  'iVBORw0KGgoAAAANSUhEUgAAAEAAAAAwCAIAAAAuKetIAAAACXBIWXMAAAABAAAAAQBPJcTWAAABh0lEQVR4nO3WLzQEURTH8V+j0Wg0Go1Go9FoNBqNthqNRqPRaDQajUaj0Wi0L/vHzpnZd/c4O7Mzc9a9+87Z8Obdez9vZnafZATGqH/9fBLDWpG87ncELw8lbgwrrP7bAYIVMgHUV3QRYPeTGaBZKHtAI1EugFZDWkCUKC9AwpAKEEuUIyC2cR0DkrcyX0D06HYGCLxMuQPqbfxLQLByIQBsggkw+iwMYN2GHgXYfRYJCBp6EdCYKCWg1eCAsgGiibICEgYHOMABDnCAAxzgAAc4oDyA5nRpAcTDASUEqE3ZogG0RG16WEyKebEqtsWBOBM34kl86BM9o1t0jg5RBa2hBTSFRlBfdf2gGBezYllsij1xIq7Eg3irNvuK7tElOka7aAMtoRk0hgboF6NiWiyKdbEjjsSFuBMv4qu6/h09omt0ivbRFlpBc2gCDTnAAQ5wQMEAK2K/wcX9D0R1jfgTIJYoR0Bs41ICmulyAyRPAOkBtD1jZAsIHGEyAdRSq6sAY3/M+AZ0I5Jd3NcKtAAAAABJRU5ErkJggg==';

describe('the media library in web mode', () => {
  const suite = webModeSuite();
  const scratch = mkdtempSync(join(tmpdir(), 'tarvelo-mlib-'));
  after(() => rmSync(scratch, { recursive: true, force: true }));

  const file = (name, body) => {
    const path = join(scratch, name);
    writeFileSync(path, body);
    return path;
  };

  async function openLibrary() {
    const context = await suite.browser.newContext({ viewport: { width: 1440, height: 900 } });
    await openStageTab(context, suite.server.origin);
    const operator = await openOperatorTab(context, suite.server.origin);
    await operator.getByRole('tab', { name: 'Медиатека' }).click();
    const library = operator.getByTestId('media-library');
    await library.waitFor();
    return { context, operator, library };
  }

  const row = (library, title) => library.locator(`[data-testid="mlib-file"][data-title="${title}"]`);
  const notice = (library, text) => library.getByTestId('mlib-notice').filter({ hasText: text }).waitFor();

  test('imports by the file input and by a dropped file, and skips what is no media', async () => {
    const { context, operator, library } = await openLibrary();
    await library
      .getByTestId('mlib-file-input')
      .setInputFiles([
        file('Закат.png', Buffer.from(PICTURE_B64, 'base64')),
        file('Туш.wav', toneWav({ frequency: 440, seconds: 2 })),
      ]);
    await notice(library, 'Импортировано файлов: 2');
    // The console's own media list follows: two demo files and the two new ones.
    await operator.getByRole('tab', { name: 'Медиатека' }).filter({ hasText: '4' }).waitFor();
    await row(library, 'Закат').locator('[data-testid="mlib-thumb"]').waitFor();

    await library.evaluate((element, b64) => {
      const transfer = new DataTransfer();
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], 'Рассвет.png', { type: 'image/png' }));
      transfer.items.add(new File(['<script>alert(1)</script>'], 'page.html', { type: 'text/html' }));
      element.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      element.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, PICTURE_B64);
    await notice(library, 'Импортировано файлов: 1 (пропущено: 1)');
    await row(library, 'Рассвет').waitFor();
    assert.equal(await row(library, 'page').count(), 0);
    await library.getByRole('button', { name: 'Сетка' }).click();
    await row(library, 'Рассвет').locator('[data-testid="mlib-thumb"]').waitFor();
    const thumb = await row(library, 'Рассвет')
      .locator('[data-testid="mlib-thumb"]')
      .evaluate(async (img) => [img.naturalWidth, img.naturalHeight, (await (await fetch(img.src)).blob()).type]);
    // Chromium encodes WebP; an encoder without it is answered by JPEG (the host test holds that).
    assert.deepEqual(thumb, [64, 48, 'image/webp']);
    await operator.screenshot({ path: join(ARTIFACTS, 'media-library-grid.png') });
    await context.close();
  });

  // Only a header: the page reads no further, the engine would decode the whole 1.6 GB.
  test('a picture too large to draw is refused at import with its size, and nothing is stored', async () => {
    const { context, library } = await openLibrary();
    const header = Buffer.from('89504e470d0a1a0a0000000d4948445200004e2000004e20080200000000000000', 'hex');
    await library.getByTestId('mlib-file-input').setInputFiles([file('Огромный зал.png', header)]);
    await notice(
      library,
      'Не удалось импортировать Огромный зал.png: Изображение 20000 × 20000 пикселей (400 Мп) слишком большое для показа — допустимо не больше 100 Мп',
    );
    assert.equal(await row(library, 'Огромный зал').count(), 0);
    await context.close();
  });

  test('makes a folder, moves a file into it by drag, previews a sound and deletes with confirmation', async () => {
    const { context, operator, library } = await openLibrary();
    await library
      .getByTestId('mlib-file-input')
      .setInputFiles([file('Фанфары.wav', toneWav({ frequency: 660, seconds: 3 }))]);
    await notice(library, 'Импортировано файлов: 1');

    await library.getByTestId('mlib-new-folder').click();
    await library.getByTestId('mlib-folder-name').fill('Звуки');
    await library.getByTestId('mlib-folder-name').press('Enter');
    await notice(library, 'Папка создана');
    const folder = library.locator('[data-testid="mlib-folder"][data-name="Звуки"]');

    await row(library, 'Фанфары').dragTo(folder);
    await notice(library, 'Перемещено файлов: 1');
    assert.equal(await row(library, 'Фанфары').count(), 0);
    await folder.dblclick();
    await row(library, 'Фанфары').waitFor();
    await operator.screenshot({ path: join(ARTIFACTS, 'media-library-folder.png') });

    await row(library, 'Фанфары').getByTestId('mlib-open').click();
    const audio = operator.getByTestId('mlib-preview-audio');
    await operator.waitForFunction(() => {
      const element = document.querySelector('[data-testid="mlib-preview-audio"]');
      return element && !element.paused && element.currentTime > 0.2;
    });
    assert.match(await audio.getAttribute('src'), /^blob:/);
    await operator.screenshot({ path: join(ARTIFACTS, 'media-library-preview.png') });
    await operator.keyboard.press('Escape');
    await audio.waitFor({ state: 'detached' });

    await row(library, 'Фанфары').getByTestId('mlib-delete').click();
    const question = operator.getByRole('alertdialog');
    await question.filter({ hasText: 'Удалить файл «Фанфары»?' }).waitFor();
    await operator.screenshot({ path: join(ARTIFACTS, 'media-library-delete.png') });
    await question.getByRole('button', { name: 'Удалить' }).click();
    await notice(library, 'Файл удалён');
    await library.getByText('Папка пуста.').waitFor();
    await context.close();
  });

  test('a picture goes into the program as a splash', async () => {
    const { context, operator, library } = await openLibrary();
    await library
      .getByTestId('mlib-file-input')
      .setInputFiles([file('Фон сцены.png', Buffer.from(PICTURE_B64, 'base64'))]);
    await notice(library, 'Импортировано файлов: 1');
    await row(library, 'Фон сцены').getByTestId('mlib-use').click();
    const dialog = operator.getByTestId('use-media-dialog');
    await dialog.waitFor();
    await operator.screenshot({ path: join(ARTIFACTS, 'media-library-use.png') });
    await dialog.getByTestId('use-apply').click();
    await dialog.waitFor({ state: 'detached' });
    const program = await operator.evaluate(() => JSON.parse(localStorage.getItem('tarvelo:program')));
    const splash = program.blocks.at(-1);
    assert.equal(splash.type, 'splash');
    assert.equal(splash.title, 'Фон сцены');
    assert.match(splash.imageId, /^media-\d+$/);
    await context.close();
  });
});
