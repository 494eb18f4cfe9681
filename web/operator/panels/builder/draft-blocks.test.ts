import { describe, expect, test } from 'vitest';
import type { Block } from '../../../core/show/model';
import {
  changeDraftType,
  draftTitleOf,
  blockText,
  isDraftDirty,
  visualizerDraftColors,
  visualizerPresetHint,
  withDraftTitle,
} from './draft-blocks';

const sources = {
  media: [
    { id: 'aud-1', kind: 'audio' },
    { id: 'vid-1', kind: 'video' },
  ],
  games: [{ gameId: 'com.example.quiz', packageVersion: '2.1.0' }],
};
const draft = (fields: Record<string, unknown>) => ({ type: 'splash', id: 'blk-7', ...fields }) as unknown as Block;

describe('changing the draft type', () => {
  // Each field the new type takes, with the draft's value absent, null, empty and set.
  test.each([
    ['splash', 'color', '#1e3a8a', '#1e3a8a', '', '#fff'],
    ['video', 'mediaId', 'vid-1', 'vid-1', '', 'aud-9'],
    ['video', 'loop', true, true, false, false],
    ['music', 'mediaId', 'aud-1', 'aud-1', '', 'vid-9'],
    ['av', 'audioId', 'aud-1', 'aud-1', '', 'a'],
    ['av', 'videoId', 'vid-1', 'vid-1', '', 'v'],
    ['game', 'gameId', 'com.example.quiz', 'com.example.quiz', '', 'org.other'],
    ['pause', 'label', 'Пауза', 'Пауза', '', 'Перерыв'],
    ['chat', 'chatSessionId', 0, 0, 0, 42],
    ['chat', 'publicCode', '', '', '', 'ABC'],
    ['visualizer', 'preset', 'bars', 'bars', '', 'orb'],
    ['visualizer', 'palette', 'violet', 'violet', '', 'neon'],
    ['visualizer', 'sensitivity', 1, 1, '', 2],
    ['visualizer', 'smoothing', 0.72, 0.72, '', 0.5],
    ['visualizer', 'glow', 0.65, 0.65, '', 0.1],
  ] as const)('%s takes %s: absent %j, null %j, empty %j, set %j', (type, field, absent, nulled, empty, set) => {
    const setValue = field === 'chatSessionId' ? '42' : set;
    expect(changeDraftType(draft({}), type, sources)).toHaveProperty(field, absent);
    expect(changeDraftType(draft({ [field]: null }), type, sources)).toHaveProperty(field, nulled);
    expect(changeDraftType(draft({ [field]: field === 'loop' ? false : '' }), type, sources)).toHaveProperty(
      field,
      empty,
    );
    expect(changeDraftType(draft({ [field]: setValue }), type, sources)).toHaveProperty(field, set);
  });

  test.each([
    [{ title: 'Открытие', label: 'Метка' }, 'Открытие'],
    [{ title: null, label: 'Метка' }, 'Метка'],
    [{ title: '' }, ''],
    [{}, 'Блок'],
  ])('the title of %j becomes %j', (fields, title) => {
    expect(changeDraftType(draft(fields), 'video', sources)).toMatchObject({ title, id: 'blk-7', type: 'video' });
  });

  test('a titled splash turned pause is labelled "Пауза"; a labelled pause turned splash keeps it as title', () => {
    expect(changeDraftType(draft({ title: 'Открытие' }), 'pause', sources)).toEqual({
      type: 'pause',
      id: 'blk-7',
      label: 'Пауза',
    });
    const pause = { type: 'pause', id: 'p', label: 'Перерыв' } as Block;
    expect(changeDraftType(pause, 'splash', sources)).toEqual({
      type: 'splash',
      id: 'p',
      title: 'Перерыв',
      color: '#1e3a8a',
    });
  });

  test('fields the new type does not list are dropped, a game keeps no version', () => {
    const game = {
      type: 'game',
      id: 'g',
      title: 'Квиз',
      gameId: 'q',
      packageVersion: '1.0.0',
      config: { a: 1 },
    } as Block;
    expect(changeDraftType(game, 'game', sources)).toEqual({ type: 'game', id: 'g', title: 'Квиз', gameId: 'q' });
    expect(changeDraftType(draft({ imageId: 'img', title: 'Т' }), 'video', sources)).not.toHaveProperty('imageId');
  });

  test('a visualizer keeps colours and background it has, and randomizes only when exactly true', () => {
    const block = changeDraftType(
      draft({ colors: ['#1', '#2', '#3'], background: '#000', randomize: 'yes' }),
      'visualizer',
      sources,
    );
    expect(block).toMatchObject({ colors: ['#1', '#2', '#3'], background: '#000', randomize: false });
    expect(changeDraftType(draft({}), 'visualizer', sources)).not.toHaveProperty('colors');
    expect(changeDraftType(draft({ randomize: true }), 'visualizer', sources)).toHaveProperty('randomize', true);
  });

  test('a chat session that is not a number becomes 0', () => {
    expect(changeDraftType(draft({ chatSessionId: 'abc' }), 'chat', sources)).toHaveProperty('chatSessionId', 0);
  });

  test('an unknown type leaves the draft as it is', () => {
    const before = draft({ title: 'x' });
    expect(changeDraftType(before, 'karaoke', sources)).toBe(before);
  });
});

describe('the draft title', () => {
  test.each([
    [{ type: 'pause', id: 'p', label: 'Перерыв' }, 'Перерыв', { label: 'Новое' }],
    [{ type: 'splash', id: 's', title: 'Старт', color: '' }, 'Старт', { title: 'Новое' }],
    [{ type: 'custom', id: 'c' }, '', { title: 'Новое' }],
  ])('%j reads %j and is written to %j', (block, read, written) => {
    expect(draftTitleOf(block as Block)).toBe(read);
    expect(withDraftTitle(block as Block, 'Новое')).toMatchObject(written);
  });
});

describe('visualizer colours and hint', () => {
  test.each([
    [{ type: 'visualizer', colors: ['#a', '#b', '#c'], palette: 'neon' }, ['#a', '#b', '#c']],
    [{ type: 'visualizer', colors: ['#a', '#b'], palette: 'neon' }, ['#3ee0a1', '#ff6bd6', '#5b8cff']],
    [{ type: 'visualizer' }, ['#8b7bff', '#5b8cff', '#3ee0a1']],
    [{ type: 'visualizer', palette: 'nowhere' }, ['#8b7bff', '#5b8cff', '#3ee0a1']],
    [{ type: 'splash' }, ['#8b7bff', '#5b8cff', '#3ee0a1']],
  ])('%j shows %j', (block, colors) => {
    expect(visualizerDraftColors({ id: 'v', ...block } as Block)).toEqual(colors);
  });

  test("the hint is the preset's, bars when unset, empty for other drafts", () => {
    expect(visualizerPresetHint({ type: 'visualizer', id: 'v', title: '', preset: 'orb' })).toBe(
      'Пульсирующий светящийся шар',
    );
    expect(visualizerPresetHint({ type: 'visualizer', id: 'v', title: '' })).toBe('Классические столбики спектра');
    expect(visualizerPresetHint({ type: 'pause', id: 'p', label: '' })).toBe('');
  });
});

describe('the dirty rule', () => {
  const blocks = [{ type: 'pause', id: 'p', label: 'Пауза' }] as Block[];
  test.each([
    ['no draft', null, 0, false],
    ['a new block', blocks[0], -1, true],
    ['an unchanged copy', { ...blocks[0] }, 0, false],
    ['an edited copy', { ...blocks[0], label: 'Другое' }, 0, true],
    ['a copy of a block that is gone', { ...blocks[0], label: 'Другое' }, 5, false],
  ] as const)('%s', (_, current, index, dirty) => {
    expect(isDraftDirty(current as Block | null, index, blockText(blocks, index))).toBe(dirty);
  });
});
