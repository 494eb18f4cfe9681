import type { LogLine } from '../../core/console-keys';
import type { MixerOptions } from '../engine/mixer';
import type { MixerMetersOptions } from '../engine/mixer-meters';
import type { PlayerHotkeyOptions } from '../engine/player-hotkeys';

/**
 * What the player reads and asks of the console it sits in. The console's composition fills it from
 * its own stores, read at each call, so the player never depends on the order stores are made in.
 */
export interface MusicConsole {
  /** The operator's own show runtime. */
  runtime: MixerOptions['runtime'];
  sendStageCommand: MixerOptions['sendStageCommand'];
  isDesktop(): boolean;
  log: LogLine;
  browserOnStage(): boolean;
  showRunning(): boolean;
  overlayActive(): boolean;
  currentStep: MixerMetersOptions['currentStep'];
  settingsOpen: PlayerHotkeyOptions['settingsOpen'];
  useMediaItem: PlayerHotkeyOptions['useMediaItem'];
  closeUseMedia(): void;
  /** Brings the DJ panel forward. */
  openDjPanel(): void;
}
