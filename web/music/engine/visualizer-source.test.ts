import { describe, expect, it } from 'vitest';
import { playingEngine } from './testing/engine-harness';
import { visualizerSource } from './visualizer-source';

describe('the engine as the visualizer feed sees it', () => {
  it('reads the engine live at every sample', async () => {
    const { engine, audios, contexts } = await playingEngine(2, { index: 1 });
    const source = visualizerSource(engine);
    contexts[0].analysers[0].level = 77;
    audios[0].reach(12.5);
    expect([source.isPlaying(), source.currentIndex, source.currentTime, source.queue[source.currentIndex].id]).toEqual(
      [true, 1, 12.5, 't2'],
    );
    expect(source.getSpectrum()?.[0]).toBe(77);
    engine.pause();
    expect(source.isPlaying()).toBe(false);
  });
});
