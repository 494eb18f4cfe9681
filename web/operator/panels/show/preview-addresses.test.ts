import { describe, expect, test, vi } from 'vitest';
import { createPreviewAddresses } from './preview-addresses';

function addresses(
  options: { desktopHost?: boolean; stored?: Record<string, string>; local?: Record<string, string> } = {},
) {
  const pins: string[] = [];
  const released: string[] = [];
  let serial = 0;
  const onChange = vi.fn();
  const engine = createPreviewAddresses({
    desktopHost: options.desktopHost ?? false,
    pinStored: async (path) => {
      const key = path.slice('media://'.length);
      if (!(options.stored ?? { clip: 'x' })[key]) return path;
      serial += 1;
      const address = `blob:preview/${key}/${serial}`;
      pins.push(address);
      return address;
    },
    release: (address) => released.push(address),
    resolveLocal: async (path) => options.local?.[path] ?? path,
    onChange,
  });
  return { engine, pins, released, onChange, held: () => pins.filter((pin) => !released.includes(pin)) };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the preview address of a path', () => {
  test.each([
    ['a stored item, web page', 'media://clip', false, 'media://clip', 'blob:preview/clip/1'],
    ['a stored item the store does not hold', 'media://gone', false, 'media://gone', 'media://gone'],
    [
      'an absolute path, web page',
      '/data/media/a.mp4',
      false,
      '/data/media/a.mp4',
      'http://127.0.0.1:4000/s/data/media/a.mp4',
    ],
    [
      'an absolute path, desktop',
      '/data/media/a.mp4',
      true,
      '/data/media/a.mp4',
      'http://127.0.0.1:4000/s/data/media/a.mp4',
    ],
    ['a demo file, web page', 'vid-intro.mp4', false, '/media/vid-intro.mp4', '/media/vid-intro.mp4'],
    ['a demo file, desktop', 'vid-intro.mp4', true, 'vid-intro.mp4', 'http://127.0.0.1:4000/builtin/vid-intro.mp4'],
    [
      'a loopback address is already one',
      'http://127.0.0.1:4000/s/x.mp4',
      true,
      'http://127.0.0.1:4000/s/x.mp4',
      'http://127.0.0.1:4000/s/x.mp4',
    ],
    ['a path the host cannot resolve', '/elsewhere/b.mp4', true, '/elsewhere/b.mp4', '/elsewhere/b.mp4'],
  ])('%s', async (_name, path, desktopHost, first, settled) => {
    const { engine } = addresses({
      desktopHost,
      local: {
        '/data/media/a.mp4': 'http://127.0.0.1:4000/s/data/media/a.mp4',
        'vid-intro.mp4': 'http://127.0.0.1:4000/builtin/vid-intro.mp4',
      },
    });
    expect(engine.addressOf(path)).toBe(first);
    await settle();
    expect(engine.addressOf(path)).toBe(settled);
  });

  test('an arriving address asks for a redraw; asking again meanwhile sends no second request', async () => {
    const { engine, pins, onChange } = addresses();
    engine.addressOf('media://clip');
    engine.addressOf('media://clip');
    await settle();
    expect(pins).toHaveLength(1);
    expect(onChange).toHaveBeenCalledTimes(1);
  });
});

describe('pinning what the preview shows', () => {
  test('an address stays pinned while shown and is released, and not shown again, once the preview moves on', async () => {
    const { engine, released, held } = addresses({ stored: { clip: 'x', song: 'y' } });
    engine.setShown('preview', ['media://clip']);
    engine.addressOf('media://clip');
    await settle();
    expect(held()).toEqual(['blob:preview/clip/1']);
    engine.setShown('preview', ['media://song']);
    expect(released).toEqual(['blob:preview/clip/1']);
    engine.addressOf('media://song');
    await settle();
    engine.setShown('preview', ['media://clip']);
    expect(engine.addressOf('media://clip')).toBe('media://clip');
    await settle();
    expect(engine.addressOf('media://clip')).toBe('blob:preview/clip/3');
    expect(held()).toEqual(['blob:preview/clip/3']);
  });

  test('a path shown by two owners stays pinned until both let go', async () => {
    const { engine, held } = addresses();
    engine.setShown('preview', ['media://clip']);
    engine.setShown('emergency', ['media://clip']);
    engine.addressOf('media://clip');
    await settle();
    engine.setShown('preview', []);
    expect(held()).toHaveLength(1);
    engine.setShown('emergency', []);
    expect(held()).toEqual([]);
  });

  test('an answer that comes after the preview moved on is released at once', async () => {
    const { engine, held } = addresses();
    engine.setShown('preview', ['media://clip']);
    engine.addressOf('media://clip');
    engine.setShown('preview', []);
    await settle();
    expect(held()).toEqual([]);
    expect(engine.pinnedCount()).toBe(0);
  });

  test('unmounting releases everything', async () => {
    const { engine, held } = addresses({ stored: { clip: 'x', song: 'y' } });
    engine.setShown('preview', ['media://clip', 'media://song']);
    engine.addressOf('media://clip');
    engine.addressOf('media://song');
    await settle();
    expect(held()).toHaveLength(2);
    engine.dispose();
    expect(held()).toEqual([]);
  });
});
