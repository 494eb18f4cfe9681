// Serves the web sources through Vite's development server, plus test-only pages that the test
// hands over: such a page loads core modules straight from source and never enters the build.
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
            res.setHeader('content-type', 'text/html; charset=utf-8');
            res.end(page);
          });
        },
      },
    ],
  });
  await server.listen();
  const { port } = server.httpServer.address();
  return { origin: `http://127.0.0.1:${port}`, close: () => server.close() };
}
