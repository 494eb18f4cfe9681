// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { describe, expect, test } from 'vitest';
import { nextTick, ref } from 'vue';
import { useLogStore } from '../../stores/log';
import { fakeConsole } from '../../testing/fake-console';
import GameControlPanel from './GameControlPanel.vue';
import { sendGameCommand, useEditorButton } from './use-game-control';

function panel(props: Partial<{ stepIsGame: boolean; hasControls: boolean; gameId: string }> = {}) {
  return mount(GameControlPanel, {
    props: {
      open: true,
      pos: { x: 160, y: 90 },
      stepIsGame: true,
      title: 'Квиз',
      gameId: '',
      hasControls: true,
      ...props,
    },
  });
}

describe('the quiz buttons', () => {
  test.each<[string, string, string, unknown]>([
    ['', 'Старт', 'startGame', undefined],
    ['', 'Показать вопрос', 'showQuestion', undefined],
    ['', 'Открыть ответ', 'openAnswer', undefined],
    ['', 'Следующий вопрос', 'nextQuestion', undefined],
    ['', 'Правила на экран', 'showRules', undefined],
    ['', 'Таймер', 'startTimer', undefined],
    ['', 'Стоп таймер', 'stopTimer', undefined],
    ['', 'Финальный раунд', 'startFinalRound', undefined],
    ['', 'Завершить', 'finishGame', undefined],
    ['', 'Заново', 'restartGame', undefined],
    ['Команда А:', '+1', 'addScore', { team: 'A', points: 1 }],
    ['Команда А:', '+10', 'addScore', { team: 'A', points: 10 }],
    ['Команда А:', '\u22121', 'removeScore', { team: 'A', points: 1 }],
    ['Команда Б:', '+5', 'addScore', { team: 'B', points: 5 }],
    ['Команда Б:', '\u22121', 'removeScore', { team: 'B', points: 1 }],
  ])('%s %s → game:%s', async (row, label, name, payload) => {
    const { bridge } = fakeConsole();
    const wrapper = panel();
    const scope = row ? wrapper.findAll('.game-control__row').find((r) => r.text().startsWith(row))! : wrapper;
    await scope
      .findAll('button')
      .find((button) => button.text() === label)!
      .trigger('click');
    const [emitted] = wrapper.emitted('command')!;
    expect(emitted).toEqual(payload === undefined ? [name] : [name, payload]);
    sendGameCommand(...(emitted as [string, unknown?]));
    expect(bridge.sent).toEqual([
      payload === undefined ? { command: `game:${name}` } : { command: `game:${name}`, payload },
    ]);
  });

  test('sending logs the command name', () => {
    fakeConsole();
    sendGameCommand('startTimer');
    expect(useLogStore().text).toContain('Игровая команда: startTimer');
  });
});

describe('what the panel shows', () => {
  test.each<[string, { stepIsGame: boolean; hasControls: boolean }, string]>([
    ['another game', { stepIsGame: true, hasControls: false }, 'У этой игры нет операторского управления.'],
    [
      'no game block',
      { stepIsGame: false, hasControls: false },
      'Управление игрой доступно, когда в показе активен игровой блок.',
    ],
  ])('%s has no buttons and says so', (_, props, text) => {
    fakeConsole();
    const wrapper = panel(props);
    expect(wrapper.text()).toContain(text);
    expect(wrapper.findAll('.game-control__row')).toHaveLength(0);
  });

  test('the close button closes the panel', async () => {
    fakeConsole();
    const wrapper = panel();
    await wrapper.get('button[title="Закрыть"]').trigger('click');
    expect(wrapper.emitted('update:open')).toEqual([[false]]);
    expect(wrapper.emitted('close')).toHaveLength(1);
  });
});

describe('the editor button', () => {
  test('shows for a valid editor entry and never for a game changed meanwhile', async () => {
    const gameId = ref('quiz');
    const answers = new Map<string, (value: unknown) => void>();
    const hasEditor = useEditorButton(gameId, (id) => new Promise((resolve) => answers.set(id, resolve)));
    gameId.value = 'other';
    await nextTick();
    answers.get('quiz')!({ id: 'quiz', editor: { entry: 'editor/index.html' } });
    await flushPromises();
    expect(hasEditor.value).toBe(false);
    answers.get('other')!({ id: 'other', editor: { entry: '../evil.html' } });
    await flushPromises();
    expect(hasEditor.value).toBe(false);
    gameId.value = 'quiz';
    await nextTick();
    answers.get('quiz')!({ id: 'quiz', editor: { entry: 'editor/index.html' } });
    await flushPromises();
    expect(hasEditor.value).toBe(true);
  });
});
