// The doubles run beside the web application and use its installed packages.
import { createRequire } from 'node:module';

export const requireWeb = createRequire(new URL('../../web/package.json', import.meta.url));
