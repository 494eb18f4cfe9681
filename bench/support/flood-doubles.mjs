// The service and push doubles on a thread of their own, so that writing a flood of messages never
// delays the benchmark's own calls into the page, nor the benchmark's clock those calls are timed by.
// The chat publishes what guests write at once (moderation off) and shows the message wall, so a
// flood reaches the moderation channel and the public one alike. The thread answers
// `{ flood: { perSecond, seconds } }` with what the flood wrote once it ends, and `{ subscribers:
// channel }` with how many sockets follow that channel; it runs until it is terminated.
import { parentPort, workerData } from 'node:worker_threads';
import { startDoubles } from '../../tests/service-double/doubles.mjs';

const doubles = await startDoubles();
const chat = (await doubles.ask('POST', '/chat', { title: workerData.title, moderation: 'off' })).data;
await doubles.ask('POST', `/chat/${chat.id}/status`, { status: 'live' });
await doubles.ask('POST', `/chat/${chat.id}/screen/wall`);

parentPort.on('message', async (ask) => {
  if (ask.flood) parentPort.postMessage({ flooded: await doubles.service.guestFlood(chat.publicCode, ask.flood) });
  if (ask.subscribers) parentPort.postMessage({ subscribers: doubles.push.subscribers(ask.subscribers) });
});
parentPort.postMessage({ ready: { apiBase: doubles.service.apiBase, chatConfig: doubles.chatConfig, chat } });
