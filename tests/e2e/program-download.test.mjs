import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { homeWithDownloads } from './support/downloads.mjs';
import { Host, waitFor } from './support/host.mjs';

const click = (testId) => `document.querySelector('[data-testid="${testId}"]').click();`;

describe('saving the program to a file in the desktop host', () => {
  let host;
  let downloads;

  before(async () => {
    const home = homeWithDownloads();
    downloads = home.downloads;
    host = await Host.start({ home: home.root });
  });
  after(async () => {
    await host?.stop();
  });

  const files = () => readdirSync(downloads).sort();
  // WebKit removes the empty file that held the name and then creates it anew to write the data, so a
  // name listed a moment ago may be gone when read: that is a save not yet complete.
  const contents = (name) => {
    try {
      return readFileSync(join(downloads, name), 'utf8');
    } catch (error) {
      if (error.code === 'ENOENT') return '';
      throw error;
    }
  };
  const complete = (count) =>
    waitFor(
      () => {
        const names = files();
        return names.length === count && names.every((name) => contents(name).endsWith('}'));
      },
      { what: `${count} saved program files` },
    );

  test('saving the same program twice gives two files in the Downloads folder', async () => {
    await host.execute(click('open-builder'));
    await waitFor(() => host.execute(`return !!document.querySelector('[data-testid="save-program"]')`), {
      what: 'the builder',
    });
    await host.execute(click('save-program'));
    await complete(1);
    await host.execute(click('save-program'));
    await complete(2);
    assert.deepEqual(files(), ['демонстрационное-шоу (1).json', 'демонстрационное-шоу.json']);
    const [first, second] = files().map((name) => readFileSync(join(downloads, name), 'utf8'));
    assert.equal(first, second);
    assert.equal(JSON.parse(first).title, 'Демонстрационное шоу');
    assert.equal(first, JSON.stringify(JSON.parse(first), null, 2));
  });

  test("a download that is not the page's own data is not saved", async () => {
    await host.execute(`
      const link = document.createElement('a');
      link.href = 'data:text/plain,not-ours';
      link.download = 'foreign.txt';
      document.body.appendChild(link);
      link.click();
      link.remove();`);
    // A program saved after it lands; by then the foreign one has been decided too.
    await host.execute(click('save-program'));
    await complete(3);
    assert.deepEqual(files(), [
      'демонстрационное-шоу (1).json',
      'демонстрационное-шоу (2).json',
      'демонстрационное-шоу.json',
    ]);
  });
});
