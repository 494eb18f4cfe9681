// The program builder's costs that grow with the program, each as a ratio to a plain
// JSON.stringify of the same data measured in the same run: the dirty check of a game block whose
// quiz holds 500 questions (it runs on every edit of the draft; the block's own text is taken once
// per selection), and the persist-and-sync that
// follows every change of a 500-block program (page storage plus the show sync to the stage).
import { importForNode } from '../e2e/support/bundle.mjs';
import { measure } from './measure.mjs';

const QUESTIONS = 500;
const BLOCKS = 500;

const subjects = await importForNode(
  [
    "export { blockText, isDraftDirty } from './operator/panels/builder/draft-blocks';",
    "export { fakeConsole } from './operator/testing/fake-console';",
    "export { useProgramStore } from './operator/stores/program';",
    "export { PROGRAM_KEY } from './operator/stores/program-storage';",
  ].join('\n'),
);

function quizBlock() {
  const questions = [];
  for (let n = 0; n < QUESTIONS; n += 1) {
    questions.push({
      round: 1 + (n % 5),
      text: `Вопрос ${n}: какой город называют северной столицей?`,
      answers: ['Москва', 'Санкт-Петербург', 'Казань', 'Новосибирск'],
      correct: 1,
      points: 10,
      media: n % 10 === 0 ? `media-${n}` : null,
    });
  }
  return {
    type: 'game',
    id: 'blk-1700000000000-a1b2c3',
    title: 'Большой квиз',
    gameId: 'app.tarvelo.team-quiz',
    config: { questions, timerSeconds: 30 },
  };
}

function program() {
  const blocks = [];
  for (let n = 0; n < BLOCKS; n += 1) {
    const id = `blk-1700000000${String(n).padStart(3, '0')}-a1b2c3`;
    const title = `Блок номер ${n}`;
    switch (n % 4) {
      case 0:
        blocks.push({ type: 'splash', id, title, color: '#1e3a8a', imageId: `media-${n}` });
        break;
      case 1:
        blocks.push({ type: 'music', id, title, mediaId: `media-${n}`, loop: true });
        break;
      case 2:
        blocks.push({ type: 'pause', id, label: title });
        break;
      default:
        blocks.push({
          type: 'visualizer',
          id,
          title,
          preset: 'bars',
          palette: 'violet',
          sensitivity: 1,
          smoothing: 0.72,
          glow: 0.65,
          randomize: false,
        });
    }
  }
  return {
    id: 'show-1700000000000',
    title: 'Большая программа',
    version: 1,
    defaults: { transitionDurationMs: 500 },
    blocks,
  };
}

const block = quizBlock();
const draft = JSON.parse(JSON.stringify(block));
draft.config.questions[QUESTIONS - 1].text = 'Изменённый вопрос';
const saved = subjects.blockText([block], 0);
if (!subjects.isDraftDirty(draft, 0, saved)) throw new Error('the edited draft must be dirty');

const show = program();
const fake = subjects.fakeConsole({ storage: { [subjects.PROGRAM_KEY]: JSON.stringify(show) } });
const store = subjects.useProgramStore();
await store.refreshOperatorData();
if (store.show?.blocks.length !== BLOCKS) throw new Error('the program did not load');
function persistAndSync() {
  store.persistProgramToLocal();
  store.syncShowToStage();
  fake.bridge.sent.length = 0;
}

const dirty = await measure(() => subjects.isDraftDirty(draft, 0, saved));
const dirtyReference = await measure(() => JSON.stringify(block));
const persist = await measure(persistAndSync);
const persistReference = await measure(() => JSON.stringify(show));

const row = (name, ms, reference) =>
  `${name.padEnd(44)} ${ms.toFixed(3).padStart(8)} ms  ${(ms / reference).toFixed(2).padStart(6)} × JSON.stringify (${reference.toFixed(3)} ms)`;
console.log(row(`dirty check, quiz of ${QUESTIONS} questions`, dirty, dirtyReference));
console.log(row(`persist and sync, ${BLOCKS} blocks`, persist, persistReference));
