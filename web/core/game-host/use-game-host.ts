import { onBeforeUnmount, onMounted, toRaw, watch, type Ref } from 'vue';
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
  // Fixed for the life of the host: a new game block gets a new host.
  const gameId = typeof props.block.gameId === 'string' ? props.block.gameId : '';
  const address = `${baseUrl(gameId)}/screen/index.html`;

  onMounted(() => {
    if (!frame.value) return;
    host = createGameHost({
      frame: frame.value,
      messages: window,
      // The plain settings: a reactive proxy cannot be posted to another window.
      config: toRaw(props.block).config,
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
    address,
    sendCommand: (name: string, args?: unknown) => host?.sendCommand(name, args),
    setVolume: (volume: number) => host?.setVolume(volume),
  };
}
