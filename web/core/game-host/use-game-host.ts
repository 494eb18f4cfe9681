import { onBeforeUnmount, onMounted, watch, type Ref } from 'vue';
import { createGameHost, type GameHostController } from './game-host';
import type { GameRuntimeLink } from './game-report';

export interface GameHostProps {
  block: { gameId?: unknown; config?: unknown };
  runtime: GameRuntimeLink;
  stageVolume?: number;
  loadTag: number;
}

export interface UseGameHostOptions {
  props: GameHostProps;
  frame: Ref<HTMLIFrameElement | null>;
  /** Where the game's files lie, without a trailing "/". */
  baseUrl: (gameId: string) => string;
}

export function useGameHost({ props, frame, baseUrl }: UseGameHostOptions) {
  let host: GameHostController | null = null;

  onMounted(() => {
    if (!frame.value) return;
    const gameId = typeof props.block.gameId === 'string' ? props.block.gameId : '';
    host = createGameHost({
      frame: frame.value,
      messages: window,
      address: `${baseUrl(gameId)}/screen/index.html`,
      config: props.block.config,
      volume: props.stageVolume,
      runtime: () => props.runtime,
      loadTag: props.loadTag,
    });
    host.start();
  });

  watch(
    () => props.stageVolume,
    (volume) => {
      if (typeof volume === 'number') host?.setVolume(volume);
    },
  );

  onBeforeUnmount(() => host?.stop());

  return {
    sendCommand: (name: string, args?: unknown) => host?.sendCommand(name, args),
    setVolume: (volume: number) => host?.setVolume(volume),
  };
}
