// A page of the program asking for a new window: a web address clicked by the operator opens in the
// desktop's default browser (here a handler of this test that writes the address down), and
// nothing ever opens inside the program.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { Host, waitFor } from './support/host.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

describe('new windows from the program pages', () => {
  let host;
  let opened;

  before(async () => {
    const home = mkdtempSync(join(tmpdir(), 'tarvelo-e2e-'));
    opened = join(home, 'opened.txt');
    mkdirSync(join(home, 'data', 'applications'), { recursive: true });
    mkdirSync(join(home, 'config'), { recursive: true });
    writeFileSync(
      join(home, 'data', 'applications', 'tarvelo-test-browser.desktop'),
      `[Desktop Entry]\nType=Application\nName=Test browser\nExec=/bin/sh -c 'printf "%%s\\\\n" "$1" >> ${opened}' sh %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
    );
    writeFileSync(
      join(home, 'config', 'mimeapps.list'),
      '[Default Applications]\nx-scheme-handler/http=tarvelo-test-browser.desktop\nx-scheme-handler/https=tarvelo-test-browser.desktop\n',
    );
    host = await Host.start({ home });
  });
  after(async () => {
    await host?.stop();
  });

  /** Adds a link to the operator page and clicks it as the operator would. */
  async function clickLink(href) {
    await host.execute(
      `document.getElementById('e2e-link')?.remove();
       const a = Object.assign(document.createElement('a'), { id: 'e2e-link', href: arguments[0], target: '_blank', rel: 'noopener', textContent: 'link' });
       a.style.cssText = 'position:fixed;left:300px;top:300px;z-index:99999;font-size:40px;background:#fff';
       document.body.appendChild(a);
       return true;`,
      href,
    );
    const found = await host.request('POST', host.s('/element'), { using: 'css selector', value: '#e2e-link' });
    await host.request('POST', host.s(`/element/${found[ELEMENT]}/click`), {});
  }

  const openedAddresses = () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);

  test('a clicked web address goes to the default browser; other links and scripts open nothing', async () => {
    await clickLink('file:///etc/passwd');
    await host.execute(`window.open('https://script.example/popup'); return true;`);
    await clickLink('https://service.tarvelo.example/games/team-quiz');
    await waitFor(() => openedAddresses().length > 0, { what: 'the default browser to be asked' });
    await sleep(500);
    assert.deepEqual(openedAddresses(), ['https://service.tarvelo.example/games/team-quiz']);
    assert.equal((await host.handles()).length, 1);
    assert.match(await host.url(), /^tarvelo:\/\/localhost\//);
  });
});
