// The service and push doubles on a thread of their own, so that writing a flood of messages never
// delays the benchmark's own calls into the page, nor the benchmark's clock those calls are timed by.
// The thread answers `{ flood: { perSecond, seconds } }` with what the flood wrote once it ends; it
// runs until it is terminated.
import { parentPort, workerData } from 'node:worker_threads';
import { startDoubles } from '../../tests/service-double/doubles.mjs';

const doubles = await startDoubles();
const chat = (await doubles.ask('POST', '/chat', { title: workerData.title, moderation: 'manual' })).data;
await doubles.ask('POST', `/chat/${chat.id}/status`, { status: 'live' });

parentPort.on('message', async (ask) => {
  if (ask.flood) parentPort.postMessage({ flooded: await doubles.service.guestFlood(chat.publicCode, ask.flood) });
});
parentPort.postMessage({ ready: { apiBase: doubles.service.apiBase, chatConfig: doubles.chatConfig, chat } });
