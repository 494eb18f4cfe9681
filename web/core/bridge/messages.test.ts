import { describe, expect, it } from 'vitest';
import type { BridgeMessage } from './commands';
import { receiverOf, type MessageSender, type ToOperator, type ToStage } from './messages';

function heardBy() {
  const heard: unknown[][] = [];
  const before: string[] = [];
  const listener = receiverOf<ToStage>(
    {
      'tarvelo:seek': (payload, raw) => heard.push(['seek', payload?.index, raw]),
      stop: (payload, raw) => heard.push(['stop', payload, raw]),
    },
    { game: (name, payload) => heard.push(['game', name, payload]), before: (command) => before.push(command) },
  );
  return { heard, before, listener };
}

describe('a receiver table', () => {
  it.each<[string, BridgeMessage, unknown[][]]>([
    [
      'a named message gets its fields and the payload as it came',
      { command: 'tarvelo:seek', payload: { index: 2 } },
      [['seek', 2, { index: 2 }]],
    ],
    [
      'a payload that is no record reads as undefined',
      { command: 'tarvelo:seek', payload: [2] },
      [['seek', undefined, [2]]],
    ],
    ['a text payload too', { command: 'tarvelo:seek', payload: 'index' }, [['seek', undefined, 'index']]],
    ['a message without payload', { command: 'stop' }, [['stop', undefined, undefined]]],
    [
      'a game command goes by the name after "game:"',
      { command: 'game:addScore', payload: 5 },
      [['game', 'addScore', 5]],
    ],
    ['a bare "game:" is a game command with an empty name', { command: 'game:', payload: null }, [['game', '', null]]],
    ['a name the table does not hold', { command: 'next' }, []],
    ['a name of every object', { command: 'constructor' }, []],
    ['another', { command: '__proto__', payload: { index: 1 } }, []],
    ['a message of the other direction', { command: 'tarvelo:stageHeartbeat', payload: {} }, []],
  ])('%s', (_, message, expected) => {
    const { heard, before, listener } = heardBy();
    listener(message);
    expect(heard).toEqual(expected);
    expect(before).toEqual([message.command]);
  });

  it('a game command is dropped where the page takes none', () => {
    const heard: unknown[] = [];
    receiverOf<ToOperator>({ 'tarvelo:syncRequest': () => heard.push('sync') })({ command: 'game:pause' });
    expect(heard).toEqual([]);
  });
});

describe('the map checks names and payloads when compiled', () => {
  it('a sender refuses what the map does not hold', () => {
    const sent: BridgeMessage[] = [];
    const operator: MessageSender<ToStage> = {
      sendCommand: (command: string, ...[payload]: unknown[]) => void sent.push({ command, payload }),
    };
    const stage: MessageSender<ToOperator> = operator as unknown as MessageSender<ToOperator>;
    operator.sendCommand('tarvelo:seek', { index: 1 });
    operator.sendCommand('start');
    operator.sendCommand('game:pause');
    operator.sendCommand('setStageVolume', { volume: 0.5 });
    stage.sendCommand('tarvelo:syncRequest');
    // @ts-expect-error a name that is no message
    operator.sendCommand('tarvelo:seekTo', { index: 1 });
    // @ts-expect-error a payload of the wrong shape
    operator.sendCommand('tarvelo:seek', { step: 1 });
    // @ts-expect-error a payload where the message has none
    operator.sendCommand('start', { index: 0 });
    // @ts-expect-error a payload missing where the message has one
    operator.sendCommand('setStageVolume');
    // @ts-expect-error the stage does not send the operator's messages
    stage.sendCommand('tarvelo:seek', { index: 1 });
    expect(sent.map((m) => m.command)).toEqual([
      'tarvelo:seek',
      'start',
      'game:pause',
      'setStageVolume',
      'tarvelo:syncRequest',
      'tarvelo:seekTo',
      'tarvelo:seek',
      'start',
      'setStageVolume',
      'tarvelo:seek',
    ]);
  });

  it('a receiver reads only the fields its message has, and only messages of its direction', () => {
    const read: unknown[] = [];
    receiverOf<ToStage>({
      // @ts-expect-error a field the payload does not have
      'tarvelo:seek': (payload) => read.push(payload?.step),
      // @ts-expect-error a message the stage does not receive
      'tarvelo:stageHeartbeat': () => read.push('beat'),
    })({ command: 'tarvelo:seek', payload: { step: 1 } });
    // What came is still read as it came; only the compiler refuses the name.
    expect(read).toEqual([1]);
  });
});
