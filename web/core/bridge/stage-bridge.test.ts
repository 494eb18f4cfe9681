import { describe, expect, test, vi } from 'vitest';
import type { HostBridge, HostEventMessage } from '../host/bridge';
import { createBroadcastTransport, type ChannelLike } from './broadcast-transport';
import { STAGE_COMMAND_EVENT, StageCommand, type BridgeMessage } from './commands';
import { createEventTransport } from './event-transport';
import { createStageBridge } from './stage-bridge';

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

/** A host whose emitted events come back to its own listeners, as the desktop host does. */
function loopbackHost(emitFails = false) {
  const listeners: ((message: HostEventMessage) => void)[] = [];
  const emitted: [string, unknown][] = [];
  const host: HostBridge = {
    invoke: async () => undefined as never,
    emit: async (event, payload) => {
      if (emitFails) throw new Error('gone');
      emitted.push([event, payload]);
      for (const listener of listeners) listener({ event, payload });
    },
    listen: (_event, callback) => {
      listeners.push(callback as (message: HostEventMessage) => void);
      return () => {};
    },
  };
  return { host, emitted };
}

describe('listeners', () => {
  test('are called in order; a removed one hears nothing more, a failing one takes nothing from the rest', async () => {
    const { host } = loopbackHost();
    const bridge = createStageBridge({ transport: createEventTransport(() => host) });
    const heard: string[] = [];
    bridge.onCommand(() => {
      throw new Error('broken receiver');
    });
    const off = bridge.onCommand((m) => heard.push(`first:${m.command}`));
    bridge.onCommand((m) => heard.push(`second:${m.command}`));
    await tick();
    bridge.sendCommand('next');
    off();
    bridge.sendCommand('stop');
    await tick();
    expect(heard).toEqual(['first:next', 'second:next', 'second:stop']);
  });
});

describe('the application event transport', () => {
  test('emits "tarvelo://stage-command" with {command, payload} and hands every payload on', async () => {
    const { host, emitted } = loopbackHost();
    const bridge = createStageBridge({ isDesktopHost: () => true, transport: createEventTransport(() => host) });
    const heard: unknown[] = [];
    bridge.onCommand((m) => heard.push(m));
    await tick();
    bridge.sendCommand(StageCommand.seek, { index: 2 });
    await host.emit(STAGE_COMMAND_EVENT, 'not a message');
    expect(emitted[0]).toEqual([STAGE_COMMAND_EVENT, { command: 'tarvelo:seek', payload: { index: 2 } }]);
    expect(heard).toEqual([{ command: 'tarvelo:seek', payload: { index: 2 } }, 'not a message']);
  });

  test('a payload written as JSON goes as that text where the host takes text, and as the payload where not', async () => {
    const texts: [string, string][] = [];
    const { host, emitted } = loopbackHost();
    const written = createStageBridge({
      transport: createEventTransport(() => ({
        ...host,
        emitJson: async (event, json) => void texts.push([event, json]),
      })),
    });
    const plain = createStageBridge({ transport: createEventTransport(() => host) });
    written.sendWritten(StageCommand.stepChanged, { index: 1, phase: 'active' }, '{"index":1,"phase":"active"}');
    plain.sendWritten(StageCommand.stepChanged, { index: 1, phase: 'active' }, '{"index":1,"phase":"active"}');
    await tick();
    expect(texts).toEqual([
      [STAGE_COMMAND_EVENT, '{"command":"tarvelo:stepChanged","payload":{"index":1,"phase":"active"}}'],
    ]);
    expect(emitted).toEqual([
      [STAGE_COMMAND_EVENT, { command: 'tarvelo:stepChanged', payload: { index: 1, phase: 'active' } }],
    ]);
  });

  test('a failed emit and a missing host lose the message without a report', async () => {
    const failing = createStageBridge({ transport: createEventTransport(() => loopbackHost(true).host) });
    const deaf = createStageBridge({ transport: createEventTransport(() => undefined) });
    expect(() => failing.sendCommand('next')).not.toThrow();
    expect(() => deaf.sendCommand('next')).not.toThrow();
    expect(() => deaf.onCommand(() => {})).not.toThrow();
    await tick();
  });

  test('is chosen inside the desktop host', async () => {
    const { host, emitted } = loopbackHost();
    vi.stubGlobal('window', { __TARVELO_HOST__: host });
    try {
      createStageBridge({ isDesktopHost: () => true }).sendCommand('repeat');
      await tick();
      expect(emitted).toEqual([[STAGE_COMMAND_EVENT, { command: 'repeat', payload: undefined }]]);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('the broadcast channel transport', () => {
  test('carries messages between two pages over "tarvelo:stage"', async () => {
    const operator = createStageBridge({ isDesktopHost: () => false });
    const stage = createStageBridge({ isDesktopHost: () => false });
    const heard: BridgeMessage[] = [];
    stage.onCommand((m) => heard.push(m));
    operator.sendCommand(StageCommand.stepChanged, { index: 1, phase: 'active' });
    operator.sendCommand('next');
    await vi.waitFor(() => expect(heard).toHaveLength(2));
    expect(heard).toEqual([
      { command: 'tarvelo:stepChanged', payload: { index: 1, phase: 'active' } },
      { command: 'next', payload: undefined },
    ]);
  });

  test.each([null, 'next', 42, [], { command: 7 }, { payload: 1 }])('drops a posted %j', (data) => {
    let channel: ChannelLike | undefined;
    const transport = createBroadcastTransport(() => {
      channel = { postMessage: () => {}, onmessage: null };
      return channel;
    });
    const heard: BridgeMessage[] = [];
    createStageBridge({ transport }).onCommand((m) => heard.push(m));
    channel!.onmessage!({ data } as MessageEvent);
    channel!.onmessage!({ data: { command: 'stop', extra: true } } as MessageEvent);
    expect(heard).toEqual([{ command: 'stop', payload: undefined }]);
  });

  test('a page without a broadcast channel sends and listens without failing', () => {
    const bridge = createStageBridge({ transport: createBroadcastTransport(undefined) });
    expect(() => bridge.onCommand(() => {})).not.toThrow();
    expect(() => bridge.sendCommand('next')).not.toThrow();
  });

  test('a payload the channel cannot copy is lost quietly', () => {
    const bridge = createStageBridge({ isDesktopHost: () => false });
    expect(() => bridge.sendCommand('game:x', { run: () => {} })).not.toThrow();
  });
});
