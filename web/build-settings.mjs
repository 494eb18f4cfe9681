// The build-time settings every bundle of the web application gets: the release number from the
// project's VERSION file, the online service's origin (the host's build passes its own) and the
// push service's application key.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const projectFile = (name) => readFileSync(fileURLToPath(new URL(`../${name}`, import.meta.url)), 'utf8').trim();

export function buildDefines() {
  return {
    __TARVELO_VERSION__: JSON.stringify(process.env.TARVELO_VERSION || projectFile('VERSION')),
    __TARVELO_SERVICE_ORIGIN__: JSON.stringify(
      process.env.TARVELO_SERVICE_ORIGIN || projectFile('config/service-origin'),
    ),
    __TARVELO_REALTIME_KEY__: JSON.stringify(process.env.TARVELO_REALTIME_KEY || projectFile('config/realtime-key')),
  };
}
