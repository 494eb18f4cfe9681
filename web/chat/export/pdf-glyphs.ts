import { jsPDF } from 'jspdf';

// The PDF library maps text to glyphs through a font's BMP character map only, one UTF-16 unit at
// a time: emoji (U+1F000 and up) have no way in. They go in as stand-ins from the private use area
// that the font's map is taught to point at the emoji's glyphs, and the text layer's map is
// written back with the real characters, so that copying and searching the PDF still give emoji.

const ASTRAL_FIRST = 0x1f000;
const ASTRAL_LAST = 0x1faff;
const STAND_IN_FIRST = 0xe000;
const STAND_IN_LAST = STAND_IN_FIRST + (ASTRAL_LAST - ASTRAL_FIRST);

/** Drawn for what no font here has: visible, so that nothing is lost without a trace. */
export const MISSING_MARK = '\uFFFD';
/** Characters that shape others and draw nothing themselves (variation selectors, joiners). */
const INVISIBLE = new Set([0xfe0e, 0xfe0f, 0x200b, 0x200c, 0x200d, 0x2060]);

export const standIn = (codePoint: number) =>
  codePoint >= ASTRAL_FIRST && codePoint <= ASTRAL_LAST
    ? String.fromCharCode(STAND_IN_FIRST + codePoint - ASTRAL_FIRST)
    : null;

/** The glyph ids of a TrueType font's full Unicode map (format 12), which the library does not read. */
export function astralGlyphs(font: Uint8Array): Map<number, number> {
  const glyphs = new Map<number, number>();
  const view = new DataView(font.buffer, font.byteOffset, font.byteLength);
  const u32 = (at: number) => (at + 4 <= view.byteLength ? view.getUint32(at) : 0);
  const u16 = (at: number) => (at + 2 <= view.byteLength ? view.getUint16(at) : 0);
  let cmap = 0;
  for (let i = 0, count = u16(4); i < count; i++) {
    if (u32(12 + 16 * i) === 0x636d6170) cmap = u32(12 + 16 * i + 8);
  }
  if (!cmap) return glyphs;
  for (let i = 0, count = u16(cmap + 2); i < count; i++) {
    const record = cmap + 4 + 8 * i;
    const table = cmap + u32(record + 4);
    if (u16(record) !== 3 || u16(record + 2) !== 10 || u16(table) !== 12) continue;
    for (
      let g = 0, groups = Math.min(u32(table + 12), 65536);
      g < groups && glyphs.size <= ASTRAL_LAST - ASTRAL_FIRST;
      g++
    ) {
      const group = table + 16 + 12 * g;
      const first = Math.max(u32(group), ASTRAL_FIRST);
      const last = Math.min(u32(group + 4), ASTRAL_LAST);
      for (let cp = first; cp <= last; cp++) glyphs.set(cp, u32(group + 8) + cp - u32(group));
    }
  }
  return glyphs;
}

/** What the library keeps of a registered TrueType font: its BMP character map. */
export interface LibraryFont {
  metadata: { cmap: { unicode: { codeMap: Record<number, number> } } };
}

/** Teaches a font registered in the document its emoji, through their stand-ins. */
export function teachAstralGlyphs(doc: jsPDF, family: string, glyphs: Map<number, number>): void {
  doc.setFont(family, 'normal');
  const codeMap = (doc.getFont() as unknown as LibraryFont).metadata.cmap.unicode.codeMap;
  for (const [codePoint, glyph] of glyphs) codeMap[STAND_IN_FIRST + codePoint - ASTRAL_FIRST] = glyph;
}

const hex4 = (unit: number) => unit.toString(16).padStart(4, '0');

/** A text layer map with stand-ins turned back into the characters they stand for. */
export function restoreStandIns(cmapText: string): string {
  return cmapText.replace(/<([0-9a-f]{4})><([0-9a-f]{4})>/g, (entry, glyph: string, unit: string) => {
    const code = parseInt(unit, 16);
    if (code < STAND_IN_FIRST || code > STAND_IN_LAST) return entry;
    const real = String.fromCodePoint(ASTRAL_FIRST + code - STAND_IN_FIRST);
    return `<${glyph}><${hex4(real.charCodeAt(0))}${hex4(real.charCodeAt(1))}>`;
  });
}

interface PutStreamArgs {
  data: string;
}
type PutFontHandler = (args: { putStream: (stream: PutStreamArgs) => void }) => void;
let textLayerMended = false;

/** Every font the library writes passes its text layer map through `restoreStandIns`. */
export function mendTextLayer(): void {
  if (textLayerMended) return;
  textLayerMended = true;
  const events = (jsPDF as unknown as { API: { events: Array<[string, PutFontHandler]> } }).API.events;
  for (const entry of events) {
    if (entry[0] !== 'putFont') continue;
    const write = entry[1];
    entry[1] = (args) =>
      write({
        ...args,
        putStream: (stream) =>
          args.putStream(
            stream.data.startsWith('/CIDInit') ? { ...stream, data: restoreStandIns(stream.data) } : stream,
          ),
      });
  }
}

/** A piece of text to draw in one font: `face` is an index into the faces given. */
export interface Run {
  face: number;
  text: string;
}

export interface Face {
  has(codePoint: number): boolean;
}

/**
 * Splits a text into runs, each character in the first face that has it (emoji through their
 * stand-ins); a character no face has becomes the mark in the first face.
 */
export function splitRuns(text: string, faces: Face[]): Run[] {
  const runs: Run[] = [];
  for (const char of text) {
    const codePoint = char.codePointAt(0)!;
    if (INVISIBLE.has(codePoint)) continue;
    const isOwnStandIn = codePoint >= STAND_IN_FIRST && codePoint <= STAND_IN_LAST;
    let face = isOwnStandIn ? -1 : faces.findIndex((f) => f.has(codePoint));
    const drawn = face < 0 ? MISSING_MARK : (standIn(codePoint) ?? char);
    if (face < 0) face = 0;
    const last = runs.at(-1);
    if (last && last.face === face) last.text += drawn;
    else runs.push({ face, text: drawn });
  }
  return runs;
}

/** The characters of a text that the given face lacks, emoji counted by their own code points. */
export function missingFrom(text: string, face: Face): number[] {
  const missing: number[] = [];
  for (const char of text) {
    const codePoint = char.codePointAt(0)!;
    if (!INVISIBLE.has(codePoint) && !face.has(codePoint)) missing.push(codePoint);
  }
  return missing;
}
