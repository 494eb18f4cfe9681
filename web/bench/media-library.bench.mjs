// The media library's costs that grow with the library, each against the same operation on a plain
// array of the same 10,000 items measured in the same run: scrolling the list (the virtual window
// over the sorted listing), searching every folder, and moving 500 selected files into a folder
// (one repository move per file, each rewriting the stored list, then a reload).
import { performance } from 'node:perf_hooks';
import { importForNode } from '../e2e/support/bundle.mjs';

const ITEMS = 10_000;
const MOVED = 500;
const ROUNDS = 9;
const SCROLL_STEPS = 200;

const subjects = await importForNode(
  [
    "export { createPinia, setActivePinia } from 'pinia';",
    "export { createMediaRepository } from './core/media/media-repository';",
    "export { useMediaLibraryStore } from './music/library/media-library-store';",
    "export { useLibraryBrowse } from './music/library/use-library-browse';",
  ].join('\n'),
);

const KINDS = ['image', 'video', 'audio'];
const media = Array.from({ length: ITEMS }, (_, n) => ({
  id: `media-${n + 1}`,
  title: `Файл ${String((n * 7919) % ITEMS).padStart(5, '0')} ${KINDS[n % 3] === 'audio' ? 'песня' : 'кадр'}`,
  path: `/data/media/file-${n}.bin`,
  kind: KINDS[n % 3],
  mime: `${KINDS[n % 3]}/x`,
  sizeBytes: n * 10,
  folderId: null,
  importedAt: new Date(1_700_000_000_000 + n * 1000).toISOString(),
}));
const folders = [{ id: 'folder-20001', name: 'Папка', parentId: null }];

// The stored list is kept as handed over: the bench weighs the library, not a database's copy.
let stored = { media, folders };
const repo = subjects.createMediaRepository({
  meta: { read: async () => ({ status: 'stored', meta: stored }), write: async (next) => void (stored = next) },
  blobs: { saveBlob: async () => {}, deleteBlob: async () => {} },
});

subjects.setActivePinia(subjects.createPinia());
const lib = subjects.useMediaLibraryStore();
lib.attach({
  repo,
  host: { pickMediaFiles: async () => null, importMedia: async (path) => path },
  desktopHost: false,
  askConfirm: async () => true,
  thumbnails: { thumbnailUrl: async () => undefined, deleteThumb: async () => {} },
  resolveUrl: async (path) => path,
  fileSize: async () => undefined,
  releaseKey: () => {},
  onChange: () => {},
  use: () => {},
});
const browse = subjects.useLibraryBrowse(lib);
await lib.reload();
if (browse.listed.length !== ITEMS) throw new Error('the library did not load');

async function median(run) {
  const samples = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    const start = performance.now();
    await run(round);
    samples.push(performance.now() - start);
  }
  samples.sort((a, b) => a - b);
  return samples[Math.floor(samples.length / 2)];
}

const collator = new Intl.Collator('ru');
const plain = media.map((item) => ({ ...item }));

function scrollLibrary() {
  for (let step = 0; step < SCROLL_STEPS; step += 1) {
    browse.scrollTop = (step * ITEMS * 36) / SCROLL_STEPS;
    if (browse.drawn.length === 0) throw new Error('nothing drawn');
  }
}
const sorted = [...plain].sort((a, b) => collator.compare(a.title, b.title));
function scrollPlain() {
  for (let step = 0; step < SCROLL_STEPS; step += 1) {
    const first = Math.floor((step * ITEMS) / SCROLL_STEPS);
    if (sorted.slice(Math.max(0, first - 4), first + 22).length === 0) throw new Error('nothing drawn');
  }
}

const NEEDLES = ['песн', 'кадр 0', 'видео', '123'];
function searchLibrary(round) {
  browse.setSearch(NEEDLES[round % NEEDLES.length]);
  void browse.listed.length;
  browse.setSearch('');
}
function searchPlain(round) {
  const needle = NEEDLES[round % NEEDLES.length];
  plain
    .filter((item) => item.title.toLowerCase().includes(needle) || item.kind.includes(needle))
    .sort((a, b) => collator.compare(a.title, b.title));
}

const movedIds = media.slice(0, MOVED).map((item) => item.id);
async function moveLibrary(round) {
  await lib.moveFiles(movedIds, round % 2 === 0 ? 'folder-20001' : null);
}
function movePlain(round) {
  const target = round % 2 === 0 ? 'folder-20001' : null;
  let list = plain;
  for (const id of movedIds) list = list.map((item) => (item.id === id ? { ...item, folderId: target } : item));
}

const scroll = await median(scrollLibrary);
const scrollReference = await median(scrollPlain);
const search = await median(searchLibrary);
const searchReference = await median(searchPlain);
const move = await median(moveLibrary);
const moveReference = await median(movePlain);

const row = (name, ms, reference) =>
  `${name.padEnd(44)} ${ms.toFixed(3).padStart(9)} ms  ${(ms / reference).toFixed(2).padStart(6)} × plain array (${reference.toFixed(3)} ms)`;
console.log(row(`scroll ${SCROLL_STEPS} steps, ${ITEMS} items`, scroll, scrollReference));
console.log(row(`search, ${ITEMS} items`, search, searchReference));
console.log(row(`move ${MOVED} of ${ITEMS} items`, move, moveReference));
