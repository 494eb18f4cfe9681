import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Show } from '../../core/show/model';
import { EMERGENCY_KEY } from '../emergency/emergency-settings';
import { stageFeatureSteps } from '../features';
import { fakeConsole } from '../testing/fake-console';
import { useEmergencyStore } from './emergency';
import { useLogStore } from './log';
import { useMediaToastStore } from './media-toast';
import { useProgramStore } from './program';
import { PROGRAM_KEY } from './program-storage';

const splash = (id: string) => ({ type: 'splash' as const, id, title: `Заставка ${id}`, color: '#000' });
const program3: Show = { id: 'show-3', title: 'Три', version: 1, blocks: ['a', 'b', 'c'].map(splash) };

async function consoleWith(show: Show | null = program3, storage: Record<string, string> = {}) {
  const items = show ? { [PROGRAM_KEY]: JSON.stringify(show), ...storage } : storage;
  const fake = fakeConsole({ storage: items, steps: stageFeatureSteps() });
  const program = useProgramStore();
  if (show) await program.refreshOperatorData();
  else program.mediaItems = [];
  const emergency = useEmergencyStore();
  emergency.loadEmergencyCfg();
  fake.bridge.sent.length = 0;
  useLogStore().clear();
  return {
    ...fake,
    program,
    emergency,
    toast: useMediaToastStore(),
    logged: () => useLogStore().lines.map((line) => line.body),
  };
}

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('showing the splash', () => {
  test('covers a running block on both runtimes without moving the program, and every later sync carries it', async () => {
    const c = await consoleWith();
    await c.program.goToStep(1);
    c.bridge.sent.length = 0;
    await c.emergency.toggleEmergency();
    expect(c.bridge.sent).toEqual([
      {
        command: 'emergencySplash',
        payload: { mediaId: '', kind: '', loop: true, title: 'Техническая пауза', subtitle: 'Скоро продолжим' },
      },
    ]);
    expect([c.emergency.emergencyActive, c.program.overlay, c.program.currentIndex, c.program.phase]).toEqual([
      true,
      'emergency',
      1,
      'active',
    ]);
    c.emergency.emergencyCfg.title = 'Правка в диалоге';
    c.program.sendSync();
    expect(c.bridge.sent.at(-1)).toMatchObject({
      command: 'tarvelo:showLoaded',
      payload: { overlay: 'emergency', index: 1, emergencySplash: { title: 'Правка в диалоге' } },
    });
  });

  test('the settings are read from storage at start-up', async () => {
    const c = await consoleWith(program3, { [EMERGENCY_KEY]: '{"title":"Сохранено","loop":"x"}' });
    expect(c.emergency.emergencyCfg).toMatchObject({ title: 'Сохранено', loop: true, subtitle: 'Скоро продолжим' });
  });
});

describe('the way back from the splash', () => {
  test.each([
    ['no program', null, -1, 'Во избежание чёрного экрана сначала добавьте блок в программу', []],
    [
      'an empty program',
      { ...program3, blocks: [] },
      -1,
      'Во избежание чёрного экрана сначала добавьте блок в программу',
      [],
    ],
    [
      'no active block',
      program3,
      -1,
      'Во избежание чёрного экрана сначала запустите нужный блок',
      ['Заставка оставлена: активного блока нет — выберите блок в программе'],
    ],
  ])('%s keeps the splash and says why', async (_name, show, _index, toast, logged) => {
    const c = await consoleWith(show as Show | null);
    await c.emergency.applyEmergencySplash();
    useLogStore().clear();
    await c.emergency.toggleEmergency();
    expect(c.toast.text).toBe(toast);
    expect(c.logged()).toEqual(logged);
    expect(c.program.overlay).toBe('emergency');
    vi.advanceTimersByTime(3199);
    expect(c.toast.text).toBe(toast);
    vi.advanceTimersByTime(1);
    expect(c.toast.text).toBeNull();
  });

  test('with an active block the block comes back and the overlay clears', async () => {
    const c = await consoleWith();
    await c.program.goToStep(2);
    await c.emergency.applyEmergencySplash();
    c.bridge.sent.length = 0;
    await c.emergency.toggleEmergency();
    expect(c.program.overlay).toBe('none');
    expect(c.commands()).toEqual(['tarvelo:seek', 'tarvelo:stepChanged']);
    expect(c.program.currentIndex).toBe(2);
  });
});

describe('the way back from the black screen', () => {
  test.each([
    ['no program', null, null, 'Добавьте блок в программу, чтобы включить сцену', []],
    ['no active block: the show starts from block 1', program3, null, null, ['start', 'tarvelo:stepChanged']],
    ['an active block comes back', program3, 1, null, ['tarvelo:seek', 'tarvelo:stepChanged']],
  ])('%s', async (_name, show, index, toast, commands) => {
    const c = await consoleWith(show as Show | null);
    if (index !== null) await c.program.goToStep(index);
    await c.program.dispatchCommand('blackScreen');
    c.bridge.sent.length = 0;
    await c.emergency.resumeAfterBlack();
    expect(c.toast.text).toBe(toast);
    expect(c.commands()).toEqual(commands);
    if (show) expect([c.program.overlay, c.program.currentIndex]).toEqual(['none', index ?? 0]);
  });
});

describe('the settings dialog', () => {
  test('"Сохранить" tidies, stores and closes; it re-sends the splash only while it is on', async () => {
    const c = await consoleWith();
    c.emergency.emergencySettingsOpen = true;
    Object.assign(c.emergency.emergencyCfg, { kind: '', mediaId: 'vid-intro', title: '  Минуту  ', subtitle: ' ' });
    await c.emergency.saveEmergencyCfg();
    expect(JSON.parse(c.storage.items.get(EMERGENCY_KEY)!)).toEqual({
      mediaId: '',
      kind: '',
      loop: true,
      title: 'Минуту',
      subtitle: '',
    });
    expect(c.emergency.emergencySettingsOpen).toBe(false);
    expect(c.commands()).toEqual([]);
    expect(c.logged()).toEqual(['Настройки аварийной заставки сохранены (текст)']);
    await c.emergency.applyEmergencySplash();
    c.bridge.sent.length = 0;
    Object.assign(c.emergency.emergencyCfg, { kind: 'video', mediaId: 'vid-intro' });
    await c.emergency.saveEmergencyCfg();
    expect(c.bridge.sent).toEqual([
      { command: 'emergencySplash', payload: expect.objectContaining({ kind: 'video', mediaId: 'vid-intro' }) },
    ]);
    expect(c.logged().at(-1)).toBe('Настройки аварийной заставки сохранены (video)');
  });

  test('"Показать на сцене" stores, closes and shows', async () => {
    const c = await consoleWith();
    c.emergency.emergencySettingsOpen = true;
    Object.assign(c.emergency.emergencyCfg, { kind: 'image', mediaId: '' });
    await c.emergency.showEmergencyNow();
    expect(c.emergency.emergencySettingsOpen).toBe(false);
    expect(c.bridge.sent.at(-1)).toMatchObject({ command: 'emergencySplash', payload: { kind: '', mediaId: '' } });
    expect(c.logged().at(-1)).toBe('Аварийная заставка показана на сцене');
    expect(c.storage.items.has(EMERGENCY_KEY)).toBe(true);
  });

  test('a splash background known to the media list has a preview address; one it does not know has none', async () => {
    const c = await consoleWith();
    Object.assign(c.emergency.emergencyCfg, { kind: 'video', mediaId: 'vid-intro' });
    expect([c.emergency.emergencyPreviewVideo, c.emergency.emergencyPreviewImage]).toEqual([
      '/media/vid-intro.mp4',
      '',
    ]);
    c.emergency.emergencyCfg.mediaId = 'not-listed';
    expect(c.emergency.emergencyPreviewVideo).toBe('');
  });
});
