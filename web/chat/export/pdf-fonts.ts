import { bytesToBase64 } from './base64';

export interface PdfFonts {
  regular: string;
  bold: string;
}

export const FONT_FILES = { regular: 'DejaVuSans.ttf', bold: 'DejaVuSans-Bold.ttf' } as const;

/** Where the pages serve the fonts from: beside the application's own files. */
export const fontAddress = (file: string) => new URL(`fonts/${file}`, globalThis.document?.baseURI ?? globalThis.location?.href).href;

async function fetchFont(file: string, fetchImpl: typeof fetch): Promise<string> {
  const answer = await fetchImpl(fontAddress(file));
  if (!answer.ok) throw new Error(`Не удалось загрузить шрифт (${answer.status})`);
  return bytesToBase64(new Uint8Array(await answer.arrayBuffer()));
}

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
