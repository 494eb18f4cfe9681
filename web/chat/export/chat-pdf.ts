import { jsPDF } from 'jspdf';
import { shortDate, shortTime } from './export-names';
import { FONT_FILES, loadPdfFonts, type PdfFonts } from './pdf-fonts';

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
  now?: Date;
}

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

const photoNote = (count: number) => (count === 1 ? 'Фото — в архиве рядом с PDF' : `Фото (${count}) — в архиве рядом с PDF`);

/** One A4 document being laid out from the top down; `y` is the next baseline. */
class ChatDocument {
  readonly doc = new jsPDF({ unit: 'pt', format: 'a4', orientation: 'portrait', compress: true });
  readonly width = this.doc.internal.pageSize.getWidth();
  readonly height = this.doc.internal.pageSize.getHeight();
  readonly contentWidth = this.width - 2 * MARGIN;
  readonly lowest = this.height - 52;
  y = 56;
  private ruleWidth = 0.8;

  constructor(fonts: PdfFonts, private readonly title: string) {
    this.doc.addFileToVFS(FONT_FILES.regular, fonts.regular);
    this.doc.addFileToVFS(FONT_FILES.bold, fonts.bold);
    this.doc.addFont(FONT_FILES.regular, FAMILY, 'normal');
    this.doc.addFont(FONT_FILES.bold, FAMILY, 'bold');
  }

  style(weight: 'normal' | 'bold', size: number, color: Rgb) {
    this.doc.setFont(FAMILY, weight);
    this.doc.setFontSize(size);
    this.doc.setTextColor(...color);
  }

  rule(y: number, color: Rgb, width?: number) {
    if (width !== undefined) this.ruleWidth = width;
    this.doc.setDrawColor(...color);
    this.doc.setLineWidth(this.ruleWidth);
    this.doc.line(MARGIN, y, this.width - MARGIN, y);
  }

  fits(height: number) {
    return this.y + height <= this.lowest;
  }

  newPage() {
    this.doc.addPage();
    this.style('normal', 9, FAINT);
    this.doc.text(`${this.title} — продолжение`, MARGIN, 34);
    // The rule keeps whatever width is in force: a separator may have thinned it already.
    this.rule(42, [228, 231, 238]);
    this.y = CONTINUED_TOP;
  }

  header(publicCode: string, subtitle: string) {
    this.style('bold', 19, [24, 26, 34]);
    this.doc.text(this.title, MARGIN, this.y);
    this.y += 22;
    const facts = [publicCode ? `Код для гостей: ${publicCode}` : '', subtitle].filter(Boolean).join(' · ');
    if (facts) {
      this.style('normal', 10.5, GREY);
      this.doc.text(facts, MARGIN, this.y);
      this.y += 16;
    }
    this.rule(this.y, [214, 218, 228], 0.8);
    this.y += 22;
  }

  message(m: ChatPdfMessage) {
    this.style('normal', TEXT_SIZE, [28, 31, 42]);
    const lines: string[] = this.doc.splitTextToSize(bodyOf(m), this.contentWidth);
    const photos = m.photoCount > 0 ? PHOTO_STEP : 0;
    const needed = AUTHOR_STEP + LINE_STEP * lines.length + photos + SEPARATOR_STEP;
    // A block moves whole to the next page; one longer than a page starts here and goes on over.
    const fitsOnePage = CONTINUED_TOP + needed <= this.lowest;
    if (!this.fits(needed) && (fitsOnePage || !this.fits(AUTHOR_STEP + LINE_STEP))) this.newPage();

    const author = m.isQuestion ? `${m.author} · вопрос` : m.author;
    this.style('bold', 10.5, [54, 58, 74]);
    this.doc.text(author, MARGIN, this.y);
    const timeX = MARGIN + Math.max(this.doc.getTextWidth(author) + 10, 10);
    this.style('normal', 9.5, FAINT);
    this.doc.text(localStamp(m.createdAt), timeX, this.y);
    this.y += AUTHOR_STEP;

    // No line is drawn past the lowest baseline, clear of the footer.
    for (let at = 0; at < lines.length; ) {
      if (this.y > this.lowest) this.newPage();
      const count = Math.floor((this.lowest - this.y) / DRAWN_LINE_STEP) + 1;
      const chunk = lines.slice(at, at + count);
      this.style('normal', TEXT_SIZE, [28, 31, 42]);
      this.doc.text(chunk, MARGIN, this.y);
      this.y += LINE_STEP * chunk.length;
      at += chunk.length;
    }
    if (m.photoCount > 0) {
      if (!this.fits(PHOTO_STEP)) this.newPage();
      this.style('normal', 9.5, GREY);
      this.doc.text(photoNote(m.photoCount), MARGIN, this.y);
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
      this.doc.text('Tarvelo · экспорт чата', MARGIN, baseline);
      this.doc.text(`Стр. ${page} из ${pages}`, this.width / 2, baseline, { align: 'center' });
      this.doc.text(date, this.width - MARGIN, baseline, { align: 'right' });
    }
  }
}

/** The chat's published messages as a PDF: A4, one block a message, a footer on every page. */
export async function buildChatPdf(input: ChatPdfInput, options: ChatPdfOptions = {}): Promise<Uint8Array> {
  const fonts = await (options.fonts ?? loadPdfFonts)();
  const pdf = new ChatDocument(fonts, input.title.trim() || 'Чат');
  pdf.header(input.publicCode, input.subtitle);
  if (input.messages.length === 0) {
    pdf.style('normal', 12, GREY);
    pdf.doc.text('В чате пока нет сообщений.', MARGIN, pdf.y);
  }
  for (const m of input.messages) pdf.message(m);
  pdf.footers(shortDate(options.now ?? new Date()));
  return new Uint8Array(pdf.doc.output('arraybuffer'));
}
