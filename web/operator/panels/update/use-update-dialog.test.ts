import { describe, expect, test } from 'vitest';
import { initialUpdaterState, type UpdaterState } from '../../updates/updater-engine';
import { sizeText, updateDialogView } from './use-update-dialog';
import { updateStatusView } from './use-update-status';

const available = {
  version: '0.8.8',
  currentVersion: '0.8.6',
  notes: '',
  releases: [
    { version: '0.8.8', notes: ['a'] },
    { version: '0.8.7', notes: ['b'] },
  ],
};
const state = (patch: Partial<UpdaterState> = {}): UpdaterState => ({ ...initialUpdaterState(), available, ...patch });

test.each<[number, string]>([
  [0, '0 МБ'],
  [-5, '0 МБ'],
  [NaN, '0 МБ'],
  [Infinity, '0 МБ'],
  [1048576 * 3.44, '3.4 МБ'],
  [1048576 * 9.96, '10.0 МБ'],
  [1048576 * 10, '10 МБ'],
  [1048576 * 12.4, '12 МБ'],
  [1000, '0.0 МБ'],
])('%d bytes read %j', (bytes, text) => {
  expect(sizeText(bytes)).toBe(text);
});

describe('the dialog by phase', () => {
  test.each<[Partial<UpdaterState>, Record<string, unknown>]>([
    [
      {},
      {
        primaryLabel: 'Обновить до v0.8.8',
        primaryDisabled: false,
        closeLabel: 'Позже',
        checkLabel: 'Проверить снова',
        checkDisabled: false,
        busy: false,
        errorText: '',
      },
    ],
    [{ checking: true }, { primaryDisabled: true, checkLabel: 'Проверяем…', checkDisabled: false }],
    [
      { phase: 'downloading', percent: 37.9, downloaded: 1048576 * 3.44, total: 1048576 * 12 },
      {
        primaryLabel: 'Скачивается…',
        primaryDisabled: true,
        closeLabel: 'Свернуть',
        checkDisabled: true,
        busy: true,
        progressTitle: 'Скачивание обновления…',
        progressText: '37% · 3.4 МБ из 12 МБ',
        barWidth: '37.9%',
      },
    ],
    [
      { phase: 'downloading', percent: 0, downloaded: 5000, total: 0 },
      { progressText: '0%', barWidth: '2%' },
    ],
    [
      { phase: 'installing', percent: 100, total: 10 },
      {
        primaryLabel: 'Устанавливается…',
        closeLabel: 'Позже',
        progressTitle: 'Установка…',
        barWidth: '100%',
        busy: true,
      },
    ],
    [
      { phase: 'ready', percent: 100 },
      { primaryLabel: 'Перезапуск…', primaryDisabled: true, checkDisabled: true, ready: true, busy: false },
    ],
    [
      { phase: 'error', error: 'нет места' },
      {
        primaryLabel: 'Повторить',
        primaryDisabled: false,
        errorText: 'Не удалось обновить: нет места. Попробуйте ещё раз.',
      },
    ],
  ])('%j shows %j', (patch, shown) => {
    expect(updateDialogView(state(patch))).toMatchObject(shown);
  });

  test('the offered release carries the badge, the others not', () => {
    expect(updateDialogView(state()).releases.map((r) => [r.version, r.isNew])).toEqual([
      ['0.8.8', true],
      ['0.8.7', false],
    ]);
  });
});

test.each<[Partial<UpdaterState>, Record<string, unknown>]>([
  [
    {},
    {
      offer: true,
      label: 'Новая версия 0.8.8',
      title: 'Доступна версия 0.8.8 — открыть окно обновления',
      on: false,
      disabled: false,
    },
  ],
  [{ modalOpen: true }, { on: true }],
  [
    { available: null },
    { offer: false, label: 'Проверить обновление', title: 'Проверить наличие новой версии', disabled: false },
  ],
  [
    { available: null, checking: true },
    { label: 'Проверяем…', disabled: true },
  ],
])('the status bar button with %j', (patch, shown) => {
  expect(updateStatusView(state(patch))).toMatchObject(shown);
});
