import { describe, expect, test } from 'vitest';
import { mediaKindFromMime, mimeFromExtension } from './mime';

describe('mimeFromExtension', () => {
  test.each([
    ['clip.mp4', 'video/mp4'],
    ['clip.webm', 'video/webm'],
    ['CLIP.MOV', 'video/quicktime'],
    ['old.avi', 'video/x-msvideo'],
    ['film.mkv', 'video/x-matroska'],
    ['song.mp3', 'audio/mpeg'],
    ['take.wav', 'audio/wav'],
    ['a.ogg', 'audio/ogg'],
    ['a.oga', 'audio/ogg'],
    ['a.m4a', 'audio/mp4'],
    ['a.flac', 'audio/flac'],
    ['a.aac', 'audio/aac'],
    ['p.png', 'image/png'],
    ['p.jpg', 'image/jpeg'],
    ['p.JPEG', 'image/jpeg'],
    ['p.gif', 'image/gif'],
    ['p.webp', 'image/webp'],
    ['p.svg', 'image/svg+xml'],
    ['p.bmp', 'image/bmp'],
    ['archive.tar.mp4', 'video/mp4'],
    ['notes.txt', 'application/octet-stream'],
    ['mp3', 'audio/mpeg'],
    ['noextension', 'application/octet-stream'],
    ['trailing.', 'application/octet-stream'],
    ['toString', 'application/octet-stream'],
  ])('%s is %s', (name, mime) => {
    expect(mimeFromExtension(name)).toBe(mime);
  });
});

describe('mediaKindFromMime', () => {
  test.each([
    ['video/quicktime', 'video'],
    ['audio/mpeg', 'audio'],
    ['image/png', 'image'],
    ['application/octet-stream', 'image'],
    ['', 'image'],
  ])('%j is %s', (mime, kind) => {
    expect(mediaKindFromMime(mime)).toBe(kind);
  });
});
