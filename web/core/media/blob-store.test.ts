import { describe, expect, test } from 'vitest';
import { memoryBlobs, type BlobBackend } from './blob-backends';
import { createMediaBlobStore, type MediaBlobStoreOptions } from './blob-store';

function setup(options: MediaBlobStoreOptions = {}, backend: BlobBackend = memoryBlobs()) {
  let made = 0;
  const revoked: string[] = [];
  const store = createMediaBlobStore({
    backend: async () => backend,
    createUrl: () => `blob:${(made += 1)}`,
    revokeUrl: (url) => void revoked.push(url),
    ...options,
  });
  const bytes = (size: number) => new Blob([new Uint8Array(size)]);
  return { store, revoked, bytes };
}

describe('MediaBlobStore', () => {
  test('with two entries allowed, using a, b, a, c evicts b and revokes its address', async () => {
    const { store, revoked, bytes } = setup({ maxEntries: 2 });
    for (const key of ['a', 'b', 'c']) await store.saveBlob(key, bytes(1));
    const a = await store.objectUrl('a');
    const b = await store.objectUrl('b');
    expect(await store.objectUrl('a')).toBe(a);
    await store.objectUrl('c');
    expect(revoked).toEqual([b]);
    expect(await store.objectUrl('a')).toBe(a);
  });

  test('a blob larger than the byte limit is cached alone', async () => {
    const { store, revoked, bytes } = setup({ maxBytes: 10 });
    await store.saveBlob('small', bytes(4));
    await store.saveBlob('huge', bytes(50));
    const small = await store.objectUrl('small');
    const huge = await store.objectUrl('huge');
    expect(revoked).toEqual([small]);
    expect(await store.objectUrl('huge')).toBe(huge);
  });

  test('saving over a cached key keeps the old address until it is released', async () => {
    const { store, revoked, bytes } = setup();
    await store.saveBlob('k', bytes(1));
    const first = await store.objectUrl('k');
    await store.saveBlob('k', bytes(2));
    expect(await store.objectUrl('k')).toBe(first);
    store.releaseObjectUrl('k');
    expect(revoked).toEqual([first]);
    expect(await store.objectUrl('k')).not.toBe(first);
  });

  test('deleting drops the data and revokes the address', async () => {
    const { store, revoked, bytes } = setup();
    await store.saveBlob('k', bytes(1));
    const url = await store.objectUrl('k');
    await store.deleteBlob('k');
    expect(revoked).toEqual([url]);
    expect(await store.objectUrl('k')).toBeUndefined();
    expect(await store.loadBlob('k')).toBeUndefined();
  });

  test('a key without data gives nothing and caches nothing', async () => {
    const { store, revoked } = setup({ maxEntries: 1 });
    expect(await store.objectUrl('none')).toBeUndefined();
    expect(revoked).toEqual([]);
  });

  test('two crossed requests for one key: the later is cached, the earlier stays valid', async () => {
    const { store, revoked, bytes } = setup();
    await store.saveBlob('k', bytes(1));
    const [first, second] = await Promise.all([store.objectUrl('k'), store.objectUrl('k')]);
    expect(first).not.toBe(second);
    expect(await store.objectUrl('k')).toBe(second);
    expect(revoked).toEqual([]);
  });
});

describe('MediaBlobStore pins the addresses a page plays', () => {
  test('eviction passes over a pinned entry', async () => {
    const { store, revoked, bytes } = setup({ maxEntries: 1 });
    for (const key of ['playing', 'thumb-1', 'thumb-2']) await store.saveBlob(key, bytes(1));
    const playing = await store.objectUrl('playing', { pin: true });
    const thumb1 = await store.objectUrl('thumb-1');
    await store.objectUrl('thumb-2');
    expect(revoked).toEqual([thumb1]);
    expect(await store.objectUrl('playing')).toBe(playing);
  });

  test('a release while pinned waits for the last unpin', async () => {
    const { store, revoked, bytes } = setup();
    await store.saveBlob('k', bytes(1));
    const url = (await store.objectUrl('k', { pin: true }))!;
    await store.objectUrl('k', { pin: true });
    await store.deleteBlob('k');
    store.unpin(url);
    expect(revoked).toEqual([]);
    store.unpin(url);
    expect(revoked).toEqual([url]);
  });

  test('an unpinned entry is evicted again once over the limits', async () => {
    const { store, revoked, bytes } = setup({ maxEntries: 1 });
    await store.saveBlob('a', bytes(1));
    await store.saveBlob('b', bytes(1));
    const a = (await store.objectUrl('a', { pin: true }))!;
    await store.objectUrl('b');
    store.unpin(a);
    expect(revoked).toEqual([]);
    await store.objectUrl('b');
    await store.saveBlob('c', bytes(1));
    await store.objectUrl('c');
    expect(revoked).toContain(a);
  });
});
