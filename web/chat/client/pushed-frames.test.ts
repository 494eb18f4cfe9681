import { describe, expect, test } from 'vitest';
import { isGuestMessage, PushedFrames } from './pushed-frames';

describe('PushedFrames', () => {
  test.each<[number, number[]]>([
    [0, []],
    [2, [1, 2]],
    [3, [1, 2, 3]],
    [4, [2, 3, 4]],
    [8, [6, 7, 8]],
  ])('after %i frames it gives the newest three, oldest first', (count, kept) => {
    const frames = new PushedFrames(3);
    for (let n = 1; n <= count; n += 1) frames.add(String(n));
    expect(frames.take().map(Number)).toEqual(kept);
    expect(frames.size).toBe(0);
    frames.add('9');
    expect(frames.take()).toEqual(['9']);
  });
});

describe('isGuestMessage', () => {
  const frame = (event: string, data: unknown) =>
    JSON.stringify({ event, channel: 'public-chat.c1', data: JSON.stringify(data) });
  test.each<[string, string, boolean]>([
    ['a new message', frame('MessageCreated', { message: { id: 1 } }), true],
    ['a published message', frame('MessageApprovedPublic', { message: { id: 1 } }), true],
    ['a verdict', frame('MessageModerated', { message: { id: 1 } }), false],
    ['a screen', frame('ScreenStateChanged', { screen: { revision: 2 } }), false],
    [
      'a verdict on a message quoting a new one',
      frame('MessageModerated', { message: { id: 1, body: '"event":"MessageCreated"' } }),
      false,
    ],
    ['a ping', JSON.stringify({ event: 'pusher:ping', data: {} }), false],
  ])('%s is told apart without reading it', (_, text, guest) => {
    expect(isGuestMessage(text)).toBe(guest);
  });
});
