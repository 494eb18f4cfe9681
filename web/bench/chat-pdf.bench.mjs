// The chat export's PDF of 500 and 2,000 messages, as ratios to the PDF of an empty chat (the
// fixed cost: the two DejaVu fonts embedded, the header and the footer) built in the same run.
// The chats hold an emoji, so they embed the emoji font beside DejaVu.
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { FONT_SOURCES } from '../build-fonts.mjs';
import { importForNode } from '../e2e/support/bundle.mjs';

const ROUNDS = 5;
const fonts = {
  regular: readFileSync(FONT_SOURCES['DejaVuSans.ttf']).toString('base64'),
  bold: readFileSync(FONT_SOURCES['DejaVuSans-Bold.ttf']).toString('base64'),
};
const fallbackFont = async ({ file }) => new Uint8Array(readFileSync(FONT_SOURCES[file]));

const { buildChatPdf } = await importForNode("export { buildChatPdf } from './chat/export/chat-pdf';");

const TEXTS = [
  'Горько!',
  'Дорогие Анна и Илья, поздравляем вас с этим замечательным днём! Пусть в вашем доме всегда будет тепло, смех и много гостей.',
  'Спасибо за праздник 🎉',
  '',
  'Пусть каждый год будет лучше предыдущего.\nЛюбим вас!\nВаши друзья из Екатеринбурга',
];

function chat(count) {
  const messages = Array.from({ length: count }, (_, i) => ({
    author: `Гость ${i % 37}`,
    createdAt: new Date(Date.UTC(2026, 5, 20, 18, 0) + i * 20_000).toISOString(),
    text: TEXTS[i % TEXTS.length],
    photoCount: i % 7 === 0 ? (i % 3) + 1 : 0,
    isQuestion: i % 11 === 0,
  }));
  return { title: 'Юбилей Анны и Ильи', publicCode: 'ab12', subtitle: `${count} сообщений · 20.06.2026`, messages };
}

async function measure(input) {
  let bytes = 0;
  const samples = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    const start = performance.now();
    bytes = (
      await buildChatPdf(input, { fonts: async () => fonts, fallbackFont, now: new Date('2026-06-21T00:00:00Z') })
    ).length;
    samples.push(performance.now() - start);
  }
  samples.sort((a, b) => a - b);
  return { ms: samples[Math.floor(samples.length / 2)], bytes };
}

await measure(chat(50));
const reference = await measure(chat(0));
const rows = [['empty chat (reference)', reference]];
for (const count of [500, 2000]) rows.push([`${count} messages`, await measure(chat(count))]);

for (const [name, { ms, bytes }] of rows) {
  console.log(
    `${name.padEnd(24)} ${ms.toFixed(1).padStart(9)} ms  ${(ms / reference.ms).toFixed(2).padStart(7)} x  ${(bytes / 1024).toFixed(0).padStart(6)} KiB`,
  );
}
const [, [, five], [, two]] = rows;
console.log(`2,000 against 500 messages: ${(two.ms / five.ms).toFixed(2)} x the time for 4 x the messages`);
