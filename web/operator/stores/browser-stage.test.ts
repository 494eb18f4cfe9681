import { expect, test, vi } from 'vitest';
import { fakeConsole } from '../testing/fake-console';
import { useBrowserStageStore } from './browser-stage';
import { useLogStore } from './log';

test('the browser on the stage silences the program, taking it off restores it, a repeat changes nothing', () => {
  const applyMixerSettings = vi.fn();
  fakeConsole({ steps: { applyMixerSettings } });
  const store = useBrowserStageStore();
  store.setBrowserOnStage(true);
  store.setBrowserOnStage(true);
  store.setBrowserOnStage(false);
  expect(applyMixerSettings).toHaveBeenCalledTimes(2);
  expect(useLogStore().lines.map((line) => line.body)).toEqual([
    'Браузер выведен на сцену · поверх программы, звук программы приглушён',
    'Браузер убран со сцены · звук программы восстановлен',
  ]);
});
