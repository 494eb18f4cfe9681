import { bytesToBase64 } from './base64';

export interface PdfFonts {
  regular: string;
  bold: string;
}

export const FONT_FILES = { regular: 'DejaVuSans.ttf', bold: 'DejaVuSans-Bold.ttf' } as const;

/** Where the pages serve the fonts from: beside the application's own files. */
export const fontAddress = (file: string) =>
  new URL(`fonts/${file}`, globalThis.document?.baseURI ?? globalThis.location?.href).href;

/**
 * Fonts for what DejaVu Sans lacks, each fetched only by an export whose text needs it: emoji and
 * symbols, then Chinese and Japanese. Both are TrueType outlines, which the PDF library embeds.
 */
export const FALLBACK_FONTS = [
  { file: 'Symbola_hint.ttf', family: 'Symbola', wanted: (codePoint: number) => !isCjk(codePoint) },
  { file: 'DroidSansFallbackFull.ttf', family: 'DroidSansFallback', wanted: (codePoint: number) => isCjk(codePoint) },
] as const;

export type FallbackFont = (typeof FALLBACK_FONTS)[number];

/** Han, kana, Hangul, their punctuation and full-width forms. */
export function isCjk(codePoint: number): boolean {
  return (
    (codePoint >= 0x2e80 && codePoint <= 0x9fff) ||
    (codePoint >= 0xac00 && codePoint <= 0xd7af) ||
    (codePoint >= 0xf900 && codePoint <= 0xfaff) ||
    (codePoint >= 0xff00 && codePoint <= 0xffef) ||
    (codePoint >= 0x20000 && codePoint <= 0x3134f)
  );
}

async function fetchBytes(file: string, fetchImpl: typeof fetch): Promise<Uint8Array> {
  const answer = await fetchImpl(fontAddress(file));
  if (!answer.ok) throw new Error(`Не удалось загрузить шрифт (${answer.status})`);
  return new Uint8Array(await answer.arrayBuffer());
}

const fetchFont = async (file: string, fetchImpl: typeof fetch) => bytesToBase64(await fetchBytes(file, fetchImpl));

let loading: Promise<PdfFonts> | null = null;

/**
 * The two fonts as base64, fetched once per page and shared by later exports. A failed load is
 * not kept, so the next export tries again.
 */
export function loadPdfFonts(fetchImpl: typeof fetch = (input, init) => fetch(input, init)): Promise<PdfFonts> {
  loading ??= Promise.all([fetchFont(FONT_FILES.regular, fetchImpl), fetchFont(FONT_FILES.bold, fetchImpl)])
    .then(([regular, bold]) => ({ regular, bold }))
    .catch((error: unknown) => {
      loading = null;
      throw error;
    });
  return loading;
}

const fallbacks = new Map<string, Promise<Uint8Array>>();

/** A fallback font's bytes, fetched once per page; a failed load is tried again by the next export. */
export function loadFallbackFont(
  font: FallbackFont,
  fetchImpl: typeof fetch = (input, init) => fetch(input, init),
): Promise<Uint8Array> {
  let loading = fallbacks.get(font.file);
  if (!loading) {
    loading = fetchBytes(font.file, fetchImpl).catch((error: unknown) => {
      fallbacks.delete(font.file);
      throw error;
    });
    fallbacks.set(font.file, loading);
  }
  return loading;
}
