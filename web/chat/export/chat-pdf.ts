import { jsPDF } from 'jspdf';
import { bytesToBase64 } from './base64';
import { shortDate, shortTime } from './export-names';
import {
  FALLBACK_FONTS,
  FONT_FILES,
  loadFallbackFont,
  loadPdfFonts,
  type FallbackFont,
  type PdfFonts,
} from './pdf-fonts';
import {
  astralGlyphs,
  mendTextLayer,
  missingFrom,
  splitRuns,
  teachAstralGlyphs,
  type Face,
  type LibraryFont,
} from './pdf-glyphs';
import { wrapText } from './wrap-text';

export interface ChatPdfMessage {
  author: string;
  createdAt: string;
  text: string;
  photoCount: number;
  isQuestion: boolean;
}

export interface ChatPdfInput {
  title: string;
  publicCode: string;
  subtitle: string;
  messages: ChatPdfMessage[];
}

export interface ChatPdfOptions {
  fonts?: () => Promise<PdfFonts>;
  fallbackFont?: (font: FallbackFont) => Promise<Uint8Array>;
  now?: Date;
}

type Weight = 'normal' | 'bold';

type Rgb = [number, number, number];

const FAMILY = 'DejaVu';
const MARGIN = 48;
const TEXT_SIZE = 11;
const LINE_STEP = 14.5;
/** The library draws the lines of one call 1.15 × the font size apart. */
const DRAWN_LINE_STEP = TEXT_SIZE * 1.15;
const AUTHOR_STEP = 16;
const PHOTO_STEP = 14;
const SEPARATOR_STEP = 18;
const CONTINUED_TOP = 64;
const GREY: Rgb = [110, 116, 132];
const FAINT: Rgb = [140, 146, 162];

function localStamp(iso: string): string {
  const at = new Date(iso);
  return Number.isNaN(at.getTime()) ? '' : `${shortDate(at)} ${shortTime(at)}`;
}

function bodyOf(m: ChatPdfMessage): string {
  const text = m.text.trim();
  if (text) return text;
  return m.photoCount > 0 ? '(фото без текста — смотрите архив)' : '(без текста)';
}

const photoNote = (count: number) =>
  count === 1 ? 'Фото — в архиве рядом с PDF' : `Фото (${count}) — в архиве рядом с PDF`;

/** One A4 document being laid out from the top down; `y` is the next baseline. */
class ChatDocument {
  readonly doc = new jsPDF({ unit: 'pt', format: 'a4', orientation: 'portrait', compress: true });
  readonly pageWidth = this.doc.internal.pageSize.getWidth();
  readonly height = this.doc.internal.pageSize.getHeight();
  readonly contentWidth = this.pageWidth - 2 * MARGIN;
  readonly lowest = this.height - 52;
  y = 56;
  private ruleWidth = 0.8;
  private weight: Weight = 'normal';
  /** Fonts after DejaVu, by family; fallbacks draw in their one weight. */
  private readonly fallbacks: Array<{ family: string; face: Face }> = [];

  constructor(
    fonts: PdfFonts,
    private readonly title: string,
  ) {
    this.doc.addFileToVFS(FONT_FILES.regular, fonts.regular);
    this.doc.addFileToVFS(FONT_FILES.bold, fonts.bold);
    this.doc.addFont(FONT_FILES.regular, FAMILY, 'normal');
    this.doc.addFont(FONT_FILES.bold, FAMILY, 'bold');
  }

  /** Which characters a font registered in the document draws: the library's map covers the BMP. */
  private faceOf(family: string, weight: Weight, astral = new Map<number, number>()): Face {
    this.doc.setFont(family, weight);
    const codeMap = (this.doc.getFont() as unknown as LibraryFont).metadata.cmap.unicode.codeMap;
    this.doc.setFont(FAMILY, this.weight);
    return { has: (codePoint) => (codePoint <= 0xffff ? (codeMap[codePoint] ?? 0) > 0 : astral.has(codePoint)) };
  }

  /** Code points of the texts that DejaVu lacks in either weight. */
  missing(texts: string[]): number[] {
    const regular = this.faceOf(FAMILY, 'normal');
    const bold = this.faceOf(FAMILY, 'bold');
    const missing = new Set<number>();
    for (const text of texts) for (const codePoint of missingFrom(text, regular)) missing.add(codePoint);
    for (const text of texts) for (const codePoint of missingFrom(text, bold)) missing.add(codePoint);
    return [...missing];
  }

  addFallback(font: FallbackFont, bytes: Uint8Array) {
    this.doc.addFileToVFS(font.file, bytesToBase64(bytes));
    this.doc.addFont(font.file, font.family, 'normal');
    const astral = astralGlyphs(bytes);
    teachAstralGlyphs(this.doc, font.family, astral);
    this.fallbacks.push({ family: font.family, face: this.faceOf(font.family, 'normal', astral) });
  }

  style(weight: Weight, size: number, color: Rgb) {
    this.weight = weight;
    this.doc.setFont(FAMILY, weight);
    this.doc.setFontSize(size);
    this.doc.setTextColor(...color);
  }

  /** The text as runs, each with the font that draws it. */
  private runs(text: string) {
    const families = [FAMILY, ...this.fallbacks.map((f) => f.family)];
    const faces = [this.faceOf(FAMILY, this.weight), ...this.fallbacks.map((f) => f.face)];
    return splitRuns(text, faces).map((run) => ({
      family: families[run.face]!,
      style: run.face === 0 ? this.weight : 'normal',
      text: run.text,
    }));
  }

  width(text: string): number {
    let width = 0;
    for (const run of this.runs(text)) {
      this.doc.setFont(run.family, run.style);
      width += this.doc.getTextWidth(run.text);
    }
    this.doc.setFont(FAMILY, this.weight);
    return width;
  }

  draw(text: string, x: number, y: number, align: 'left' | 'center' | 'right' = 'left') {
    const runs = this.runs(text);
    let at = align === 'left' ? x : x - this.width(text) / (align === 'center' ? 2 : 1);
    for (const run of runs) {
      this.doc.setFont(run.family, run.style);
      this.doc.text(run.text, at, y);
      at += this.doc.getTextWidth(run.text);
    }
    this.doc.setFont(FAMILY, this.weight);
  }

  rule(y: number, color: Rgb, width?: number) {
    if (width !== undefined) this.ruleWidth = width;
    this.doc.setDrawColor(...color);
    this.doc.setLineWidth(this.ruleWidth);
    this.doc.line(MARGIN, y, this.pageWidth - MARGIN, y);
  }

  fits(height: number) {
    return this.y + height <= this.lowest;
  }

  newPage() {
    this.doc.addPage();
    this.style('normal', 9, FAINT);
    this.draw(`${this.title} — продолжение`, MARGIN, 34);
    // The rule keeps whatever width is in force: a separator may have thinned it already.
    this.rule(42, [228, 231, 238]);
    this.y = CONTINUED_TOP;
  }

  header(publicCode: string, subtitle: string) {
    this.style('bold', 19, [24, 26, 34]);
    this.draw(this.title, MARGIN, this.y);
    this.y += 22;
    const facts = [publicCode ? `Код для гостей: ${publicCode}` : '', subtitle].filter(Boolean).join(' · ');
    if (facts) {
      this.style('normal', 10.5, GREY);
      this.draw(facts, MARGIN, this.y);
      this.y += 16;
    }
    this.rule(this.y, [214, 218, 228], 0.8);
    this.y += 22;
  }

  message(m: ChatPdfMessage) {
    this.style('normal', TEXT_SIZE, [28, 31, 42]);
    const lines = wrapText(bodyOf(m), this.contentWidth, (text) => this.width(text));
    const photos = m.photoCount > 0 ? PHOTO_STEP : 0;
    const needed = AUTHOR_STEP + LINE_STEP * lines.length + photos + SEPARATOR_STEP;
    // A block moves whole to the next page; one longer than a page starts here and goes on over.
    const fitsOnePage = CONTINUED_TOP + needed <= this.lowest;
    if (!this.fits(needed) && (fitsOnePage || !this.fits(AUTHOR_STEP + LINE_STEP))) this.newPage();

    const author = m.isQuestion ? `${m.author} · вопрос` : m.author;
    this.style('bold', 10.5, [54, 58, 74]);
    this.draw(author, MARGIN, this.y);
    const timeX = MARGIN + Math.max(this.width(author) + 10, 10);
    this.style('normal', 9.5, FAINT);
    this.draw(localStamp(m.createdAt), timeX, this.y);
    this.y += AUTHOR_STEP;

    // No line is drawn past the lowest baseline, clear of the footer.
    for (let at = 0; at < lines.length;) {
      if (this.y > this.lowest) this.newPage();
      const count = Math.floor((this.lowest - this.y) / DRAWN_LINE_STEP) + 1;
      const chunk = lines.slice(at, at + count);
      this.style('normal', TEXT_SIZE, [28, 31, 42]);
      chunk.forEach((line, index) => this.draw(line, MARGIN, this.y + index * DRAWN_LINE_STEP));
      this.y += LINE_STEP * chunk.length;
      at += chunk.length;
    }
    if (m.photoCount > 0) {
      if (!this.fits(PHOTO_STEP)) this.newPage();
      this.style('normal', 9.5, GREY);
      this.draw(photoNote(m.photoCount), MARGIN, this.y);
      this.y += PHOTO_STEP;
    }
    this.rule(this.y + 2, [238, 240, 245], 0.6);
    this.y += SEPARATOR_STEP;
  }

  footers(date: string) {
    const pages = this.doc.getNumberOfPages();
    for (let page = 1; page <= pages; page++) {
      this.doc.setPage(page);
      this.style('normal', 8.5, [150, 155, 170]);
      const baseline = this.height - 26;
      this.draw('Tarvelo · экспорт чата', MARGIN, baseline);
      this.draw(`Стр. ${page} из ${pages}`, this.pageWidth / 2, baseline, 'center');
      this.draw(date, this.pageWidth - MARGIN, baseline, 'right');
    }
  }
}

/** The chat's published messages as a PDF: A4, one block a message, a footer on every page. */
export async function buildChatPdf(input: ChatPdfInput, options: ChatPdfOptions = {}): Promise<Uint8Array> {
  const fonts = await (options.fonts ?? loadPdfFonts)();
  mendTextLayer();
  const title = input.title.trim() || 'Чат';
  const pdf = new ChatDocument(fonts, title);
  await addFallbacks(
    pdf,
    [title, input.publicCode, input.subtitle, ...input.messages.flatMap((m) => [m.author, bodyOf(m)])],
    options.fallbackFont ?? loadFallbackFont,
  );
  pdf.header(input.publicCode, input.subtitle);
  if (input.messages.length === 0) {
    pdf.style('normal', 12, GREY);
    pdf.doc.text('В чате пока нет сообщений.', MARGIN, pdf.y);
  }
  for (const m of input.messages) pdf.message(m);
  pdf.footers(shortDate(options.now ?? new Date()));
  return new Uint8Array(pdf.doc.output('arraybuffer'));
}

/** Only the fallback fonts that the chat's characters need are fetched and embedded. */
async function addFallbacks(pdf: ChatDocument, texts: string[], load: (font: FallbackFont) => Promise<Uint8Array>) {
  const missing = pdf.missing(texts);
  const wanted = FALLBACK_FONTS.filter((font) => missing.some((codePoint) => font.wanted(codePoint)));
  const loaded = await Promise.all(wanted.map((font) => load(font)));
  wanted.forEach((font, index) => pdf.addFallback(font, loaded[index]!));
}
