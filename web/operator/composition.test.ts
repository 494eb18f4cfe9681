// @vitest-environment happy-dom
import { createPinia } from 'pinia';
import { afterEach, describe, expect, test } from 'vitest';
import { createApp, inject } from 'vue';
import { ASK_CONFIRM_KEY } from '../core/console-keys';
import { CONFIRM_SLOT_KEY } from '../core/ui/confirm-slot';
import { useMusicEnvStore } from '../music/store/music-env';
import { usePlayerStore } from '../music/store/player';
import { fakeMusicEnv } from '../music/store/testing/fake-music-env';
import { composeConsole } from './composition';
import { useConsoleStepsStore } from './console-steps';
import { useEmergencyStore } from './stores/emergency';
import { useLayoutStore } from './stores/layout';
import { useLogStore } from './stores/log';
import { fakeConsole } from './testing/fake-console';

let disposeLast: (() => void) | null = null;
afterEach(() => {
  disposeLast?.();
  disposeLast = null;
});

/** The page's composition on its own app and pinia, over the fake console's outside world. */
function composed() {
  const { env } = fakeConsole();
  const app = createApp({}).use(createPinia());
  useMusicEnvStore().set(fakeMusicEnv().env);
  composeConsole(app, env);
  const { steps } = useConsoleStepsStore();
  disposeLast = () => steps.disposeMusicEngine();
  return { app, steps };
}

describe('the console put together', () => {
  test('stores and components ask the one question the dialog shows', async () => {
    const { app } = composed();
    const ask = app.runWithContext(() => inject(ASK_CONFIRM_KEY))!;
    const slot = app.runWithContext(() => inject(CONFIRM_SLOT_KEY))!;
    const answer = ask('Удалить блок?', { okLabel: 'Удалить' });
    expect(slot.pending.value).toMatchObject({ message: 'Удалить блок?', okLabel: 'Удалить' });
    slot.pending.value!.answer(true);
    expect(await answer).toBe(true);
  });

  test('each feature has added its steps, and the player reaches the console only through its link', () => {
    const { steps } = composed();
    expect(steps.programSound()).toBe('on');
    steps.toggleProgramSound();
    expect(steps.programSound()).toBe('muted');
    useEmergencyStore().emergencyCfg.title = 'Технический перерыв';
    expect(steps.emergencySplash().title).toBe('Технический перерыв');
    const logged = useLogStore().lines.length;
    usePlayerStore().mixer.toggleChannelMute('program');
    expect(
      useLogStore()
        .lines.slice(logged)
        .map((line) => line.body),
    ).toEqual(['Микшер: «Программа» включён']);
    useMusicEnvStore().console().openDjPanel();
    expect(useLayoutStore().activePanel).toBe('player');
  });
});
