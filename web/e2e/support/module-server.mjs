// Serves the web sources through Vite's development server, plus test-only pages that the test
// hands over: such a page loads core modules straight from source and never enters the build.
// A page is its HTML text, or `{ type, body }` for anything else a test serves (generated sound).
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';

const webRoot = fileURLToPath(new URL('../..', import.meta.url));

export async function serveModules(pages) {
  const server = await createServer({
    root: webRoot,
    configFile: false,
    logLevel: 'warn',
    appType: 'custom',
    optimizeDeps: { noDiscovery: true, include: [] },
    server: { host: '127.0.0.1', port: 0, hmr: false, watch: null },
    plugins: [
      {
        name: 'test-pages',
        configureServer(dev) {
          dev.middlewares.use((req, res, next) => {
            const page = pages[new URL(req.url, 'http://x').pathname];
            if (!page) return next();
            const { type, body } = typeof page === 'string' ? { type: 'text/html; charset=utf-8', body: page } : page;
            res.setHeader('content-type', type);
            res.setHeader('accept-ranges', 'bytes');
            // Media elements seek only in answers that honour byte ranges.
            const range = /^bytes=(\d+)-(\d*)$/.exec(req.headers.range ?? '');
            const whole = Buffer.from(body);
            if (!range) {
              res.setHeader('content-length', whole.length);
              res.end(whole);
              return;
            }
            const start = Number(range[1]);
            const end = Math.min(whole.length - 1, range[2] ? Number(range[2]) : whole.length - 1);
            res.statusCode = 206;
            res.setHeader('content-range', `bytes ${start}-${end}/${whole.length}`);
            res.setHeader('content-length', end - start + 1);
            res.end(whole.subarray(start, end + 1));
          });
        },
      },
    ],
  });
  await server.listen();
  const { port } = server.httpServer.address();
  return { origin: `http://127.0.0.1:${port}`, close: () => server.close() };
}
