import type { VisualizerFeedEngine } from '../../core/visualizer/feed';
import type { MusicEngine } from './music-engine';

/** The engine as the visualizer feed reads it, live at every sample. */
export function visualizerSource(engine: MusicEngine): VisualizerFeedEngine {
  return {
    getSpectrum: () => engine.getSpectrum(),
    isPlaying: () => engine.isPlaying,
    get currentIndex() {
      return engine.currentIndex;
    },
    get queue() {
      return engine.queue;
    },
    get currentTime() {
      return engine.currentTime;
    },
  };
}
