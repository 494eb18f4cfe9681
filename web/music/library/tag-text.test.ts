import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseBlob } from 'music-metadata';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createTagReader } from './audio-tags';
import { repairTagText } from './tag-text';

const latin1 = (bytes: number[]) => String.fromCharCode(...bytes);
const asLatin1 = (text: string, encoding: 'utf-8' | 'cp1251') =>
  encoding === 'utf-8'
    ? latin1([...new TextEncoder().encode(text)])
    : latin1([...execFileSync('iconv', ['-f', 'utf-8', '-t', 'cp1251'], { input: text })]);

describe('tag texts read as Latin-1', () => {
  it.each<[string, string, string]>([
    ['CP1251 Cyrillic', asLatin1('Песня о тревожной молодости', 'cp1251'), 'Песня о тревожной молодости'],
    ['CP1251 with Ё and a Latin word', asLatin1('DJ Ёлка — Новогодняя', 'cp1251'), 'DJ Ёлка — Новогодняя'],
    ['UTF-8 Cyrillic', asLatin1('Танго «Магнолия»', 'utf-8'), 'Танго «Магнолия»'],
    ['UTF-8 accents', asLatin1('Café', 'utf-8'), 'Café'],
    ['Latin-1 French', 'Café de Flore', 'Café de Flore'],
    ['Latin-1 German', 'Müller – Straße', 'Müller – Straße'],
    ['Latin-1 Icelandic', 'Ágætis byrjun', 'Ágætis byrjun'],
    ['Latin-1 words of accents only among mixed ones', 'Été à Paris', 'Été à Paris'],
    ['plain ASCII', 'Hello', 'Hello'],
    ['text already read right', 'Песня', 'Песня'],
    ['the byte CP1251 lacks', latin1([0xcf, 0xe5, 0x98]), latin1([0xcf, 0xe5, 0x98])],
  ])('%s', (_, read, expected) => {
    expect(repairTagText(read)).toBe(expected);
  });
});

// Files made here by the tools that make them in the wild: id3v2 writes the given bytes into
// Latin-1 ID3v2.3 frames, ffmpeg writes WAV INFO texts in UTF-8, metaflac Vorbis comments.
describe('Russian tags of real files', () => {
  let folder: string;
  const sh = (script: string) =>
    execFileSync('sh', ['-c', script], { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'] });
  const tone = (file: string, extra = '') =>
    sh(`ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=0.3 ${extra} ${file}`);
  const cp1251 = (text: string) => `"$(printf %s '${text}' | iconv -f utf-8 -t cp1251)"`;
  const latin1Arg = (text: string) => `"$(printf %s '${text}' | iconv -f utf-8 -t latin1)"`;

  beforeAll(() => {
    folder = mkdtempSync(join(tmpdir(), 'tarvelo-tags-'));
    tone('cp1251.mp3');
    sh(`id3v2 -2 -t ${cp1251('Песня')} -a ${cp1251('Ансамбль Ёлочка')} -A ${cp1251('Свадебный вечер')} cp1251.mp3`);
    tone('latin1.mp3');
    sh(`id3v2 -2 -t ${latin1Arg('Café Müller')} -a ${latin1Arg('Ágætis')} latin1.mp3`);
    tone('utf16.mp3', "-id3v2_version 3 -metadata title='Вальс' -metadata artist='Оркестр'");
    tone('info.wav', "-metadata title='Танго' -metadata artist='Квартет'");
    tone('comments.flac');
    sh("metaflac --remove-all-tags --set-tag=TITLE='Полонез' --set-tag=ARTIST='Огиньский' comments.flac");
  }, 60_000);
  afterAll(() => {
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it.each<[string, string, { title: string; artist: string; album?: string }]>([
    ['cp1251.mp3', 'audio/mpeg', { title: 'Песня', artist: 'Ансамбль Ёлочка', album: 'Свадебный вечер' }],
    ['latin1.mp3', 'audio/mpeg', { title: 'Café Müller', artist: 'Ágætis' }],
    ['utf16.mp3', 'audio/mpeg', { title: 'Вальс', artist: 'Оркестр' }],
    ['info.wav', 'audio/wav', { title: 'Танго', artist: 'Квартет' }],
    ['comments.flac', 'audio/flac', { title: 'Полонез', artist: 'Огиньский' }],
  ])('%s', { timeout: 30_000 }, async (name, type, expected) => {
    const tags = createTagReader({
      parse: (blob) => parseBlob(blob, { duration: true }),
      store: { saveBlob: async () => undefined },
      resolveUrl: async (path) => path,
      fetch: async () => new Response(null, { status: 404 }),
    });
    const { title, artist, album } = await tags.readAudioMeta(
      new Blob([readFileSync(join(folder, name))], { type }),
      'pt-1',
    );
    expect({ title, artist, ...(album ? { album } : {}) }).toEqual(expected);
  });
});
