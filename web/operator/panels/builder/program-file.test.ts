// @vitest-environment happy-dom
import { describe, expect, test, vi } from 'vitest';
import { DEMO_GAME_ID } from '../../game-ids';
import { BAD_PROGRAM_FILE, offerDownload, programFileName, programFileText, programFromFile } from './program-file';

describe('the program file name', () => {
  test.each([
    ['Свадьба Анны и Ивана', 'свадьба-анны-и-ивана.json'],
    ['Party 2026!', 'party-2026-.json'],
    ['!!!', '-.json'],
    ['', 'tarvelo-program.json'],
    ['ЁЛКА Ёж', 'ёлка-ёж.json'],
    ['  a  b  ', '-a-b-.json'],
    ['../../etc/passwd', '-etc-passwd.json'],
    ['Café №1', 'caf-1.json'],
  ])('%j saves as %j', (title, name) => {
    expect(programFileName(title)).toBe(name);
  });
});

describe('a program read from a file', () => {
  const now = () => 1700000000000;

  test('blocks without ids are numbered after the demo game is dropped; others keep theirs', () => {
    const show = programFromFile(
      {
        id: 'show-1',
        title: 'Т',
        version: 1,
        extra: 'kept',
        blocks: [
          { type: 'game', gameId: DEMO_GAME_ID, title: 'Демо' },
          { type: 'pause', label: 'a' },
          { type: 'splash', id: 'own', title: 'b', color: '', note: 'kept' },
          { type: 'pause', id: '', label: 'c' },
        ],
      },
      now,
    );
    expect(show.blocks.map((block) => block.id)).toEqual(['blk-1', 'own', 'blk-3']);
    expect(show).toMatchObject({ id: 'show-1', extra: 'kept', blocks: [{}, { note: 'kept' }, {}] });
  });

  test('a file of demo game blocks only loads with no blocks', () => {
    expect(
      programFromFile({ id: 's', title: 't', blocks: [{ type: 'game', gameId: DEMO_GAME_ID }] }, now).blocks,
    ).toEqual([]);
  });

  test("a missing title and id become the new program's title and a fresh id", () => {
    expect(programFromFile({ blocks: [] }, now)).toMatchObject({ id: 'show-1700000000000', title: 'Моя программа' });
    expect(programFromFile({ id: 5, title: 7, blocks: [] }, now)).toMatchObject({
      id: 'show-1700000000000',
      title: 'Моя программа',
    });
  });

  test.each([
    ['nothing', null],
    ['a list', []],
    ['no blocks', { title: 't' }],
    ['blocks not a list', { blocks: {} }],
    ['a block that is not an object', { blocks: [{ type: 'pause' }, 'pause'] }],
    ['a null block', { blocks: [null] }],
    ['a block without a type', { blocks: [{ id: 'x' }] }],
    ['a block whose type is not text', { blocks: [{ type: 5 }] }],
  ])('%s is refused', (_, value) => {
    expect(() => programFromFile(value, now)).toThrow(BAD_PROGRAM_FILE);
  });

  test("the blocks are copies: the file's value is not changed", () => {
    const file = { blocks: [{ type: 'pause', label: 'a' }] };
    programFromFile(file, now);
    expect(file.blocks[0]).not.toHaveProperty('id');
  });

  test('the file text is indented by two spaces with no trailing line feed', () => {
    expect(programFileText({ id: 's', title: 't', version: 1, blocks: [] })).toBe(
      '{\n  "id": "s",\n  "title": "t",\n  "version": 1,\n  "blocks": []\n}',
    );
  });
});

describe('offering a download', () => {
  test('the link is clicked, taken away, and its address revoked 2000 ms later', async () => {
    const clicked: { name: string; href: string }[] = [];
    const revoke = vi.fn();
    let later: { run: () => void; ms: number } | undefined;
    const spy = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ name: this.download, href: this.href });
    });
    offerDownload('{}', 'a.json', 'application/json', {
      createUrl: () => 'blob:test/1',
      revokeUrl: revoke,
      schedule: (run, ms) => (later = { run, ms }),
    });
    spy.mockRestore();
    expect(clicked).toEqual([{ name: 'a.json', href: 'blob:test/1' }]);
    expect(document.querySelector('a[download]')).toBeNull();
    expect(revoke).not.toHaveBeenCalled();
    expect(later?.ms).toBe(2000);
    later?.run();
    expect(revoke).toHaveBeenCalledWith('blob:test/1');
  });
});
