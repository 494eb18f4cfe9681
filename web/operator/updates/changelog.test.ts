import { describe, expect, test, vi } from 'vitest';
import { memoryStorage } from '../testing/fake-console';
import { changelogSite } from './changelog-site';
import {
  CHANGELOG_LIMIT_BYTES,
  changelogReleases,
  fetchChangelog,
  mergeReleases,
  notesOfBody,
  type ChangelogRelease,
} from './changelog';

const log: ChangelogRelease[] = [
  { version: '1.0.1', notes: ['первая'] },
  { version: '1.1.0', notes: ['поздняя'] },
  { version: '1.0.2', notes: ['вторая'] },
];

describe('merging the changelog with the offer', () => {
  test.each<[string, string, string, ChangelogRelease[], string[]]>([
    ['only the offered release between the running and the offered version', '1.0.2', '1.0.1', log, ['1.0.2']],
    ['the offer unknown to the changelog leads with its own notes', '1.0.3', '1.0.1', log, ['1.0.3', '1.0.2']],
    ['newest first, whatever the changelog order', '1.1.0', '1.0.0', log, ['1.1.0', '1.0.2', '1.0.1']],
    ['an empty changelog leaves the offer alone', '1.0.2', '1.0.1', [], ['1.0.2']],
  ])('%s', (_, version, currentVersion, changelog, versions) => {
    expect(mergeReleases({ version, currentVersion, body: '' }, changelog).map((r) => r.version)).toEqual(versions);
  });

  test.each([
    ['1.0.2', log],
    ['v1.0.2', log],
    ['1.0.2', log.map((release) => ({ ...release, version: `v${release.version}` }))],
  ])('the offer %s known to the changelog keeps the changelog notes, whatever the prefix', (version, changelog) => {
    expect(mergeReleases({ version, currentVersion: '1.0.1', body: '- своя' }, changelog)).toEqual([
      { version: changelog[2]!.version, notes: ['вторая'] },
    ]);
  });

  test.each<[string, string[]]>([
    ['- Быстрее запускается\n\n• Исправлены ошибки', ['Быстрее запускается', 'Исправлены ошибки']],
    ['*  звёздочка\r\n  - не первым знаком\r-', ['звёздочка', '- не первым знаком']],
    ['--двойной', ['-двойной']],
    ['', []],
    [' \n•\n', []],
  ])('the body %j gives the notes %j', (body, notes) => {
    expect(notesOfBody(body)).toEqual(notes);
  });

  test('a body without notes gives the one general note', () => {
    expect(mergeReleases({ version: '2.0.0', currentVersion: '1.0.0', body: '\n-  \n•' }, [])).toEqual([
      { version: '2.0.0', notes: ['Улучшения и исправления.'] },
    ]);
  });
});

describe('reading the changelog', () => {
  test.each<[unknown, ChangelogRelease[]]>([
    [
      { releases: [{ version: '1.0.0', notes: ['a', '', { text: 'b' }, ['c'], 7, true, null, undefined, 'd'] }] },
      [{ version: '1.0.0', notes: ['a', 'd'] }],
    ],
    [{ releases: [{ version: 1, notes: [] }, { version: '1.0.0' }, 'x', null, { version: '2', notes: 'a' }] }, []],
    [{ releases: {} }, []],
    [[], []],
    [null, []],
  ])('%j keeps %j', (reply, releases) => {
    expect(changelogReleases(reply)).toEqual(releases);
  });

  test('asks the site for JSON without a token', async () => {
    const fetchImpl = vi.fn(async () => new Response(JSON.stringify({ releases: log })));
    await expect(fetchChangelog('http://127.0.0.1:9', fetchImpl)).resolves.toEqual(log);
    expect(fetchImpl).toHaveBeenCalledWith('http://127.0.0.1:9/api/v1/app/changelog', {
      headers: { Accept: 'application/json' },
      signal: expect.any(AbortSignal),
    });
  });

  test('a site that does not answer in time is given up, so the check goes on', async () => {
    vi.useFakeTimers();
    try {
      const hanging = (_: unknown, init?: RequestInit) =>
        new Promise<Response>((_, reject) =>
          init!.signal!.addEventListener('abort', () => reject(init!.signal!.reason)),
        );
      const read = fetchChangelog('https://site', hanging as typeof fetch);
      const outcome = expect(read).rejects.toThrow('История версий не ответила вовремя');
      let settled = false;
      void read.catch(() => {}).finally(() => (settled = true));
      await vi.advanceTimersByTimeAsync(9999);
      expect(settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      await outcome;
    } finally {
      vi.useRealTimers();
    }
  });

  test.each<[string, () => Response, string]>([
    ['a failed reply', () => new Response('{}', { status: 503 }), 'История версий недоступна (503)'],
    [
      'a reply past the limit',
      () => new Response('x'.repeat(CHANGELOG_LIMIT_BYTES + 1)),
      'История версий слишком большая',
    ],
    [
      'a reply that says it is too long',
      () => new Response('{}', { headers: { 'Content-Length': String(CHANGELOG_LIMIT_BYTES + 1) } }),
      'История версий слишком большая',
    ],
    ['a reply that is no JSON', () => new Response('<html>'), 'JSON'],
  ])('%s fails', async (_, reply, message) => {
    await expect(fetchChangelog('https://site', async () => reply())).rejects.toThrow(message);
  });
});

test.each<[Record<string, string>, string]>([
  [{}, 'https://built.in'],
  [{ 'tarvelo.changelogSite': 'http://127.0.0.1:4000/any/path' }, 'http://127.0.0.1:4000'],
  [{ 'tarvelo.changelogSite': 'javascript:alert(1)' }, 'https://built.in'],
  [{ 'tarvelo.changelogSite': 'not an address' }, 'https://built.in'],
])('the changelog site with storage %j is %s', (items, site) => {
  expect(changelogSite(memoryStorage(items), 'https://built.in')).toBe(site);
});
