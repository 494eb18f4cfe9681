import { StageCommand } from '../bridge/commands';
import { stageBridge } from '../bridge/stage-bridge';
import { isDesktopHost } from '../host/host-commands';
import { createVisualizerFeed, type VisualizerFeedEngine } from './feed';
import { spectrumToBins } from './spectrum';

/** The operator page's one feed: it samples the music engine and sends frames to the stage. */
const pageFeed = createVisualizerFeed({
  send: (frame) => stageBridge.sendCommand(StageCommand.visualizerFrame, frame),
  isDesktopHost,
  toBins: spectrumToBins,
});

export function startVisualizerFeed(engine: VisualizerFeedEngine): void {
  pageFeed.start(engine);
}

export function setVisualizerFeedEnabled(enabled: boolean): void {
  pageFeed.setEnabled(enabled);
}

export function wakeVisualizerFeed(): void {
  pageFeed.wake();
}

export function stopVisualizerFeed(): void {
  pageFeed.stop();
}
