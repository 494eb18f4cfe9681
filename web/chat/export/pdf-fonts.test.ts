// @vitest-environment happy-dom
import { beforeEach, expect, test, vi } from 'vitest';

beforeEach(() => vi.resetModules());

const fontsModule = () => import('./pdf-fonts');

test('both fonts are fetched once per page, beside the pages, and shared by later exports', async () => {
  const { loadPdfFonts } = await fontsModule();
  const fetchImpl = vi.fn(async (url: string) => new Response(new Uint8Array([url.length & 0xff, 1, 2])));
  const [first, second] = await Promise.all([loadPdfFonts(fetchImpl as never), loadPdfFonts(fetchImpl as never)]);
  expect(first).toBe(second);
  expect(await loadPdfFonts(fetchImpl as never)).toBe(first);
  expect(fetchImpl.mock.calls.map(([url]) => new URL(url).pathname)).toEqual([
    '/fonts/DejaVuSans.ttf',
    '/fonts/DejaVuSans-Bold.ttf',
  ]);
});

test('a failed answer names its status, and the next export tries again', async () => {
  const { loadPdfFonts } = await fontsModule();
  const fetchImpl = vi.fn(async () => new Response('', { status: 404 }));
  await expect(loadPdfFonts(fetchImpl as never)).rejects.toThrow('Не удалось загрузить шрифт (404)');
  fetchImpl.mockImplementation(async () => new Response(new Uint8Array([1])));
  await expect(loadPdfFonts(fetchImpl as never)).resolves.toEqual({ regular: 'AQ==', bold: 'AQ==' });
});

test('a fallback font is fetched beside the pages once, and again after a failure', async () => {
  const { FALLBACK_FONTS, loadFallbackFont } = await fontsModule();
  const [emoji] = FALLBACK_FONTS;
  const fetchImpl = vi.fn(async (_url: string) => new Response('', { status: 503 }));
  await expect(loadFallbackFont(emoji, fetchImpl as never)).rejects.toThrow('Не удалось загрузить шрифт (503)');
  fetchImpl.mockImplementation(async () => new Response(new Uint8Array([7])));
  const [first, second] = await Promise.all([
    loadFallbackFont(emoji, fetchImpl as never),
    loadFallbackFont(emoji, fetchImpl as never),
  ]);
  expect(first).toBe(second);
  expect([...first]).toEqual([7]);
  expect(fetchImpl.mock.calls.map(([url]) => new URL(url).pathname)).toEqual([
    '/fonts/Symbola_hint.ttf',
    '/fonts/Symbola_hint.ttf',
  ]);
});
