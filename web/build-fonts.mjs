// The chat export's PDF fonts are Debian's DejaVu Sans (fonts-dejavu-core): served with the pages
// under /fonts/, taken from the system at build time rather than kept in the repository.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const FONT_DIR = process.env.TARVELO_DEJAVU_DIR || '/usr/share/fonts/truetype/dejavu';
const FONTS = ['DejaVuSans.ttf', 'DejaVuSans-Bold.ttf'];

export function dejavuFonts() {
  return {
    name: 'tarvelo-dejavu-fonts',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const name = FONTS.find((font) => req.url === `/fonts/${font}`);
        if (!name) return next();
        res.setHeader('Content-Type', 'font/ttf');
        res.end(readFileSync(join(FONT_DIR, name)));
      });
    },
    generateBundle() {
      for (const name of FONTS) this.emitFile({ type: 'asset', fileName: `fonts/${name}`, source: readFileSync(join(FONT_DIR, name)) });
    },
  };
}
