// The chat export's PDF fonts come from Debian packages, served with the pages under /fonts/ and
// taken from the system at build time rather than kept in the repository: DejaVu Sans
// (fonts-dejavu-core) for the text, Symbola (fonts-symbola) for emoji and symbols, Droid Sans
// Fallback (fonts-droid-fallback) for Chinese and Japanese. All are TrueType outlines, which the
// PDF library can embed; the page fetches the last two only when an export needs them.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const DEJAVU_DIR = process.env.TARVELO_DEJAVU_DIR || '/usr/share/fonts/truetype/dejavu';

/** Each served font's file on this system, by its name under /fonts/. */
export const FONT_SOURCES = {
  'DejaVuSans.ttf': join(DEJAVU_DIR, 'DejaVuSans.ttf'),
  'DejaVuSans-Bold.ttf': join(DEJAVU_DIR, 'DejaVuSans-Bold.ttf'),
  'Symbola_hint.ttf': '/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf',
  'DroidSansFallbackFull.ttf': '/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf',
};

export function dejavuFonts() {
  return {
    name: 'tarvelo-pdf-fonts',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const name = Object.keys(FONT_SOURCES).find((font) => req.url === `/fonts/${font}`);
        if (!name) return next();
        res.setHeader('Content-Type', 'font/ttf');
        res.end(readFileSync(FONT_SOURCES[name]));
      });
    },
    generateBundle() {
      for (const [name, source] of Object.entries(FONT_SOURCES))
        this.emitFile({ type: 'asset', fileName: `fonts/${name}`, source: readFileSync(source) });
    },
  };
}
