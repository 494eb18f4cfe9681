// A 500-block program: the start check and the core of one program change on the operator page,
// each as a ratio to a plain structuredClone of the same show, the cases taking turns in this run.
// The whole change as the real console makes it (store, re-render, send) is bench/program-change.bench.mjs.
import { cpus, loadavg } from 'node:os';
import { importForNode } from '../e2e/support/bundle.mjs';
import { measureInterleaved } from './measure.mjs';

const BLOCKS = 500;

function loadSubjects() {
  return importForNode(
    [
      "export { ShowRuntime } from './core/show/runtime';",
      "export { memoryRepositories, fakeGameHost } from './core/repos/testing/memory-ports';",
      "export { buildShowLoadedPayload } from './core/bridge/show-sync';",
    ].join('\n'),
  );
}

function library() {
  const media = [];
  for (let n = 1; n <= 60; n += 1) {
    const kind = ['video', 'audio', 'image'][n % 3];
    media.push({
      id: `media-${n}`,
      title: `Файл ${n}`,
      path: `/home/operator/.local/share/tarvelo/media/file-${n}`,
      kind,
      mime: kind === 'video' ? 'video/mp4' : kind === 'audio' ? 'audio/mpeg' : 'image/png',
      sizeBytes: 0,
      folderId: null,
      importedAt: '2026-03-01T10:00:00.000Z',
    });
  }
  return { media, folders: [] };
}

function program(media) {
  const of = (kind, n) => media.filter((item) => item.kind === kind)[n % 20].id;
  const blocks = [];
  for (let n = 0; n < BLOCKS; n += 1) {
    const id = `blk-1700000000${String(n).padStart(3, '0')}-a1b2c3`;
    const title = `Блок номер ${n}`;
    switch (n % 8) {
      case 0:
        blocks.push({ type: 'splash', id, title, color: '#1e3a8a', imageId: of('image', n) });
        break;
      case 1:
        blocks.push({ type: 'video', id, title, mediaId: of('video', n), loop: false });
        break;
      case 2:
        blocks.push({ type: 'music', id, title, mediaId: of('audio', n), loop: true });
        break;
      case 3:
        blocks.push({ type: 'av', id, title, audioId: of('audio', n), videoId: of('video', n), loop: true });
        break;
      case 4:
        blocks.push({
          type: 'game',
          id,
          title,
          gameId: 'com.example.quiz',
          config: { rounds: [1, 2, 3], teams: ['A', 'B'] },
        });
        break;
      case 5:
        blocks.push({ type: 'pause', id, label: title });
        break;
      case 6:
        blocks.push({ type: 'chat', id, title, chatSessionId: n, publicCode: `C${n}` });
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

const { ShowRuntime, memoryRepositories, fakeGameHost, buildShowLoadedPayload } = await loadSubjects();
const stored = library();
const show = program(stored.media);
const host = fakeGameHost([
  { game_id: 'com.example.quiz', package_version: '1.0.0', package_path: '/g/q/1.0.0', title: 'Квиз' },
]);
const repos = memoryRepositories(stored, host);
const runtime = new ShowRuntime(repos, { headless: true });
runtime.loadShowData(show);
const check = await runtime.preflight();
if (!check.ok) throw new Error(`the benchmark program should pass its check: ${check.errors[0]}`);

const emergencySplash = { mediaId: '', kind: '', loop: true, title: 'Техническая пауза', subtitle: 'Скоро продолжим' };
const steps = {
  // The change's copy shares the blocks it does not replace; the repository keeps the one deep copy.
  'copy of the program': () => ({ ...show, blocks: [...show.blocks] }),
  'loadShowData of that copy': () => runtime.loadShowData(show, { owned: true }),
  'repository save': () => repos.shows.saveShow(show),
  'JSON write of the program': () => JSON.stringify(show),
  'sync payload': () =>
    buildShowLoadedPayload({
      show,
      index: 3,
      phase: 'active',
      media: stored.media,
      emergencySplash,
      overlay: 'none',
      apiBase: 'https://service.example/api/v1',
      renderProfile: 'auto',
    }),
};

const times = await measureInterleaved({
  reference: () => structuredClone(show),
  preflight: () => runtime.preflight(),
  ...steps,
});
const reference = times.reference;
const rows = [
  ['structuredClone (reference)', reference],
  ['preflight', times.preflight],
];
let change = 0;
for (const name of Object.keys(steps)) {
  change += times[name];
  rows.push([`program change: ${name}`, times[name]]);
}
rows.push(['program change: all steps', change]);

console.log(`${BLOCKS}-block show, ${JSON.stringify(show).length} bytes of JSON`);
for (const [name, ms] of rows) {
  console.log(`${name.padEnd(42)} ${ms.toFixed(4).padStart(9)} ms  ${(ms / reference).toFixed(2).padStart(6)} x`);
}
console.log(`medians of 15 interleaved rounds; load ${loadavg()[0].toFixed(1)} on ${cpus().length} processors`);
