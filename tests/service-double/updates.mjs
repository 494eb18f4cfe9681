// The update manifest and its release archives, as the online service publishes them. The tests
// choose what is on offer: a signed release, a tampered one, or the running version itself.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

/**
 * Packs `program` as the release archive of `version` and signs it with `secretKey` (minisign) as
 * every release is signed: the trusted comment names the version, "tarvelo-version:<version>".
 * `signedVersion` signs it as another release instead, as a hostile service would offer an older
 * release that was really signed under a newer number. Answers the release: its archive bytes, a
 * tampered twin and the signature text.
 */
export function makeRelease({ program, version, secretKey, folder, signedVersion = version }) {
  const stage = join(folder, `release-${version}`);
  mkdirSync(stage, { recursive: true });
  copyFileSync(program, join(stage, 'tarvelo'));
  const archive = join(folder, `tarvelo-${version}-linux-x86_64.tar.gz`);
  execFileSync('tar', ['-C', stage, '-czf', archive, 'tarvelo']);
  execFileSync('minisign', ['-S', '-s', secretKey, '-m', archive, '-t', `tarvelo-version:${signedVersion}`], {
    stdio: 'ignore',
  });
  const bytes = readFileSync(archive);
  const tampered = Buffer.from(bytes);
  tampered[Math.floor(tampered.length / 2)] ^= 0xff;
  writeFileSync(`${archive}.tampered`, tampered);
  return { version, bytes, tampered, signature: readFileSync(`${archive}.minisig`, 'utf8') };
}

/**
 * Serves "/downloads/latest.json" and the archives. `state.offer` is "release", "tampered" or
 * "current" (the running version, which is no update); `state.runningVersion` names that version;
 * `state.trickle` sends an archive two bytes a second.
 * Answers true when it handled the request.
 */
export function handleUpdates(request, response, state, origin) {
  const path = new URL(request.url, origin).pathname;
  const release = state.release;
  if (path === '/downloads/latest.json') {
    const version = state.offer === 'current' ? state.runningVersion : release.version;
    const manifest = {
      version,
      notes: '- Быстрее запускается\n• Исправлены ошибки',
      pub_date: '2026-12-01T10:00:00Z',
      platforms: {
        'linux-x86_64': { url: `${origin}/downloads/tarvelo-${version}.tar.gz`, signature: release.signature },
      },
    };
    response.writeHead(200, { 'content-type': 'application/json' });
    response.end(JSON.stringify(manifest));
    return true;
  }
  if (path === `/downloads/tarvelo-${release.version}.tar.gz`) {
    state.archiveRequests = (state.archiveRequests ?? 0) + 1;
    const body = state.offer === 'tampered' ? release.tampered : release.bytes;
    response.writeHead(200, { 'content-type': 'application/gzip', 'content-length': body.length });
    if (state.trickle) {
      trickle(response, body);
      return true;
    }
    // In a few pieces, so the program reports progress more than once; `state.pieceDelayMs` spaces
    // them out so that a page shows the download under way.
    const piece = Math.ceil(body.length / 4);
    void (async () => {
      for (let at = 0; at < body.length && !response.destroyed; at += piece) {
        response.write(body.subarray(at, at + piece));
        if (state.pieceDelayMs) await new Promise((resolve) => setTimeout(resolve, state.pieceDelayMs));
      }
      response.end();
    })();
    return true;
  }
  return false;
}

/** Two bytes a second, until the program gives up (or, in some hours, the body ends). */
function trickle(response, body) {
  let at = 0;
  const timer = setInterval(() => {
    if (response.destroyed || at >= body.length) {
      clearInterval(timer);
      response.end();
      return;
    }
    response.write(body.subarray(at, at + 2));
    at += 2;
  }, 1000);
  response.on('close', () => clearInterval(timer));
}
