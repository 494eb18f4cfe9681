import { describe, expect, it } from 'vitest';
import { createGameMessenger, readGameReport } from './game-messages';

describe('operator commands to a game', () => {
  it.each([
    [
      'addScore',
      { team: 'A', points: 5 },
      { type: 'command', payload: { name: 'addScore', args: { team: 'A', points: 5 } } },
    ],
    ['addScore', undefined, { type: 'command', payload: { name: 'addScore', args: {} } }],
    ['pause', undefined, { type: 'pause', payload: {} }],
    ['start', { round: 2 }, { type: 'start', payload: { round: 2 } }],
    ['resize', null, { type: 'resize', payload: {} }],
    ['setVolume', { volume: 0.3 }, { type: 'setVolume', payload: { volume: 0.3 } }],
    ['init', { config: {} }, { type: 'init', payload: { config: {} } }],
    ['Start', undefined, { type: 'command', payload: { name: 'Start', args: {} } }],
  ])('%s with %j', (name, args, expected) => {
    const message = createGameMessenger().command(name, args);
    expect(message).toEqual({ ...expected, requestId: 'r1' });
  });

  it('numbers every message of a host from 1, volume messages with their own prefix', () => {
    const m = createGameMessenger();
    expect([
      m.init(undefined, 1).requestId,
      m.command('start', {}).requestId,
      m.volume(0.5).requestId,
      m.command('setVolume', { volume: 1 }).requestId,
    ]).toEqual(['r1', 'r2', 'vol3', 'r4']);
  });

  it.each([
    [undefined, {}],
    [{ rounds: 3 }, { rounds: 3 }],
    [[1, 2], {}],
  ])('init with config %j carries %j, network false and the volume', (config, expected) => {
    expect(createGameMessenger().init(config, 0.4).payload).toEqual({ config: expected, network: false, volume: 0.4 });
  });

  it.each([
    [1.7, 1],
    [-0.2, 0],
    [0.35, 0.35],
  ])('volume %d goes out as %d', (volume, expected) => {
    expect(createGameMessenger().volume(volume).payload).toEqual({ volume: expected });
  });
});

describe('reports from a game', () => {
  it.each([
    [{ type: 'ready' }, { type: 'ready' }],
    [
      { type: 'error', payload: { code: 'no_questions', message: 'Нет вопросов', fatal: true } },
      { type: 'error', code: 'no_questions', message: 'Нет вопросов', canSkip: false },
    ],
    [
      { type: 'error', payload: { code: 'net', message: 'x' } },
      { type: 'error', code: 'net', message: 'x', canSkip: true },
    ],
    [{ type: 'error' }, { type: 'error', code: undefined, message: undefined, canSkip: true }],
    [
      { type: 'error', payload: { fatal: 'yes' } },
      { type: 'error', code: undefined, message: undefined, canSkip: true },
    ],
    [
      { type: 'finished', payload: { winner: 'A' } },
      { type: 'finished', payload: { winner: 'A' } },
    ],
    [
      { type: 'stateChanged', payload: { state: 'round2' } },
      { type: 'stateChanged', state: 'round2' },
    ],
    [
      { type: 'ack', requestId: 'r3', payload: { ok: true } },
      { type: 'ack', requestId: 'r3', ok: true },
    ],
  ])('%j', (data, expected) => {
    expect(readGameReport(data)).toEqual(expected);
  });

  it.each([[null], ['ready'], [[{ type: 'ready' }]], [{}], [{ type: '' }], [{ type: 'hello' }], [{ type: 7 }]])(
    '%j is ignored',
    (data) => {
      expect(readGameReport(data)).toBeNull();
    },
  );
});
