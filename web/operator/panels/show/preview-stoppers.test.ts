import { describe, expect, test } from 'vitest';
import { registerPreviewStopper, stopAllPreviews } from './preview-stoppers';

describe('preview players', () => {
  test('all stop, a failing one stops none of the others from stopping, a removed one is left alone', () => {
    const stopped: string[] = [];
    const offA = registerPreviewStopper(() => stopped.push('a'));
    const offBroken = registerPreviewStopper(() => {
      throw new Error('gone');
    });
    const offB = registerPreviewStopper(() => stopped.push('b'));
    stopAllPreviews();
    offA();
    stopAllPreviews();
    offBroken();
    offB();
    expect(stopped).toEqual(['a', 'b', 'b']);
  });
});
