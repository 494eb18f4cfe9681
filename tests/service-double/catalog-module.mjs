// The store area of the online service double: the catalog, one game, and package downloads.
// A download streams its package in chunks, with or without a length, slowly when asked, and can
// be cut off halfway; a route can be made to answer a bare 500 without JSON.
import { createReadStream, statSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

/** A catalog record in the shape the console reads; covers point at the double itself. */
export function catalogGame(
  origin,
  { id, name, slug = '', category, price = { free: true, amount: 0, currency: 'RUB' }, version = '1.0.0', ...rest },
) {
  return {
    id,
    name,
    slug,
    category,
    price,
    rating: { average: null, count: 0 },
    version: version === null ? null : { version },
    coverUrl: `${origin}/covers/${encodeURIComponent(id)}.svg`,
    ...rest,
  };
}

const COVER = (text) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="320" height="180"><rect width="320" height="180" fill="#3b2f8f"/><text x="160" y="100" font-size="28" fill="#fff" text-anchor="middle" font-family="sans-serif">${text}</text></svg>`;

/**
 * `games` are catalog records without their covers (`catalogGame` fills them); `packages` maps a
 * game id to a package file's path or its bytes.
 */
export function catalogModule({ games = [], packages = {} } = {}) {
  return (ctx) => {
    const listed = () => games.map((game) => catalogGame(ctx.origin, game));
    const download = { length: true, announcedBytes: null, chunkBytes: 64 * 1024, delayMs: 0, dropAfterBytes: null };
    const plain = [];

    const plainFailure = (method, path) => plain.find((entry) => entry.method === method && entry.pattern.test(path));
    const guarded = (method, path, handle) => (args) => {
      const entry = plainFailure(method, args.req.url.replace(/^\/api\/v1/, '').split('?')[0]);
      if (!entry) return handle(args);
      args.res.writeHead(entry.status, { ...args.headers, 'Content-Type': 'text/plain' });
      args.res.end('Internal Server Error');
    };

    async function stream({ params, res, headers, send }) {
      const source = packages[params.game];
      if (!source) return send(404, { message: 'Пакет не найден' });
      const size = typeof source === 'string' ? statSync(source).size : source.length;
      const length = download.announcedBytes ?? size;
      res.writeHead(200, {
        ...headers,
        'Content-Type': 'application/x-tvpk',
        ...(download.length ? { 'Content-Length': length } : {}),
      });
      const chunks =
        typeof source === 'string'
          ? createReadStream(source, { highWaterMark: download.chunkBytes })
          : bytesIn(source, download.chunkBytes);
      let sent = 0;
      for await (const chunk of chunks) {
        if (download.dropAfterBytes !== null && sent + chunk.length > download.dropAfterBytes) {
          res.destroy();
          return;
        }
        if (!res.write(chunk)) await new Promise((resolve) => res.once('drain', resolve));
        sent += chunk.length;
        if (download.delayMs) await sleep(download.delayMs);
      }
      res.end();
    }

    return {
      controls: {
        /** How the next downloads are sent: `{ length, announcedBytes (a length to claim), chunkBytes, delayMs, dropAfterBytes }`. */
        setDownload(options) {
          Object.assign(download, options);
        },
        /** Makes `method` requests whose path (below /api/v1) matches `pattern` answer a bare `status` without JSON. */
        failPlain(method, pattern, status = 500) {
          plain.push({ method, pattern, status });
        },
        catalog: listed,
      },
      routes: [
        {
          method: 'GET',
          path: '/catalog',
          handle: guarded('GET', '/catalog', ({ send }) => send(200, { data: listed() })),
        },
        {
          method: 'GET',
          path: '/catalog/:game',
          handle: guarded('GET', '/catalog', ({ params, send }) => {
            const game = listed().find((entry) => entry.id === params.game);
            return game ? send(200, { data: game }) : send(404, { message: 'Игра не найдена' });
          }),
        },
        { method: 'GET', path: '/games/:game/download', auth: true, handle: guarded('GET', '/download', stream) },
        {
          method: 'GET',
          path: '/covers/:file',
          handle: ({ params, sendBytes }) =>
            sendBytes(Buffer.from(COVER(params.file.replace(/\.svg$/, ''))), 'image/svg+xml'),
        },
      ],
    };
  };
}

function* bytesIn(buffer, size) {
  for (let at = 0; at < buffer.length; at += size) yield buffer.subarray(at, at + size);
}
