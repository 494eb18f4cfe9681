// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { describe, expect, it, vi } from 'vitest';
import GameHost from './GameHost.vue';

function mountHost() {
  return mount(GameHost, {
    props: {
      block: { gameId: 'g.one' },
      runtime: { onStepReady: vi.fn(), onStepError: vi.fn(), publish: vi.fn() },
      loadTag: 1,
    },
  });
}

describe('GameHost', () => {
  it("sandboxes the game's frame: scripts, own origin, forms and pointer lock only", () => {
    const frame = mountHost().get('iframe.game-frame');
    expect(frame.attributes('sandbox')?.split(/\s+/).sort()).toEqual([
      'allow-forms',
      'allow-pointer-lock',
      'allow-same-origin',
      'allow-scripts',
    ]);
    expect(frame.attributes('src')).toMatch(/\/g\.one\/screen\/index\.html$/);
  });
});
