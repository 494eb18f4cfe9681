import { describe, expect, test } from 'vitest';
import { MEDIA_DIALOG, caseInsensitivePattern } from './file-dialog';

/** How a file chooser reads a glob: "*" any run, "[..]" one of the characters. */
function globMatches(pattern: string, name: string): boolean {
  const source = pattern.replace(/[.+^${}()|\\]/g, '\\$&').replace(/\*/g, '.*');
  return new RegExp(`^${source}$`).test(name);
}

describe('dialog filters', () => {
  test.each([
    ['mp4', '*.[mM][pP]4'],
    ['tvpk', '*.[tT][vV][pP][kK]'],
    ['m4a', '*.[mM]4[aA]'],
  ])('%s gives the pattern %s', (extension, pattern) => {
    expect(caseInsensitivePattern(extension)).toBe(pattern);
  });

  test.each([
    ['clip.mp4', true],
    ['CLIP.MP4', true],
    ['Clip.Mp4', true],
    ['photo.JPEG', true],
    ['song.Mp3', true],
    ['notes.txt', false],
    ['archive.mp4.zip', false],
  ])('the media dialog admits %s: %s', (name, admitted) => {
    const patterns = MEDIA_DIALOG.filters.flatMap((filter) => filter.patterns);
    expect(patterns.some((pattern) => globMatches(pattern, name))).toBe(admitted);
  });
});
