import { onBeforeUnmount, ref, toRaw, watch, type Ref } from 'vue';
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
  /** Where the game's files lie, without a trailing "/"; null when there is no such game. */
  baseUrl: (gameId: string) => Promise<string | null>;
}

export function useGameHost({ props, frame, baseUrl }: UseGameHostOptions) {
  let host: GameHostController | null = null;
  let unmounted = false;
  // What the game is told in its "init": the last volume given before its frame was there.
  let volume = props.stageVolume;
  // Fixed for the life of the host: a new game block gets a new host.
  const gameId = typeof props.block.gameId === 'string' ? props.block.gameId : '';
  // The frame is there only once its address is known, so that its first "load" is the game's own.
  const address = ref('');
  void baseUrl(gameId).then((base) => {
    if (base !== null && !unmounted) address.value = `${base}/screen/index.html`;
  });

  watch(
    frame,
    (element) => {
      if (!element || host || unmounted) return;
      host = createGameHost({
        frame: element,
        messages: window,
        // The plain settings: a reactive proxy cannot be posted to another window.
        config: toRaw(props.block).config,
        volume,
        runtime: () => props.runtime,
        loadTag: props.loadTag,
      });
      host.start();
    },
    { flush: 'post' },
  );

  watch(
    () => props.stageVolume,
    (next) => {
      if (typeof next === 'number') setVolume(next);
    },
  );

  function setVolume(next: number): void {
    volume = next;
    host?.setVolume(next);
  }

  onBeforeUnmount(() => {
    unmounted = true;
    host?.stop();
  });

  return {
    address,
    sendCommand: (name: string, args?: unknown) => host?.sendCommand(name, args),
    setVolume,
  };
}
