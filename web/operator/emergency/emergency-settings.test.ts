import { describe, expect, test } from 'vitest';
import type { EmergencySplashConfig } from '../../core/bridge/payloads';
import {
  EMERGENCY_KEY,
  readEmergencySettings,
  splashPayload,
  tidySettings,
  writeEmergencySettings,
} from './emergency-settings';

const defaults = { mediaId: '', kind: '', loop: true, title: 'Техническая пауза', subtitle: 'Скоро продолжим' };
const stored = (text: string | null) => ({ getItem: () => text, setItem: () => {} });

describe('reading the stored settings', () => {
  test.each([
    ['nothing stored', stored(null), defaults],
    ['invalid JSON', stored('{"title":'), defaults],
    ['a JSON array', stored('[1,2]'), defaults],
    [
      'storage that throws',
      {
        getItem: () => {
          throw new Error('blocked');
        },
        setItem: () => {},
      },
      defaults,
    ],
    ['no storage at all', undefined, defaults],
    ['far longer than any settings', stored(JSON.stringify({ title: 'x'.repeat(70000) })), defaults],
    [
      'a video that may not loop',
      stored('{"mediaId":"m1","kind":"video","loop":false,"title":"A","subtitle":""}'),
      { mediaId: 'm1', kind: 'video', loop: false, title: 'A', subtitle: '' },
    ],
    ['a loop of "false" as text still loops', stored('{"loop":"false"}'), defaults],
    ['a NUL in a title stays text', stored('{"title":"a\\u0000b"}'), { ...defaults, title: 'a\u0000b' }],
  ])('%s', (_name, storage, expected) => {
    expect(readEmergencySettings(storage)).toEqual(expected);
  });

  test('what is written reads back the same; a full storage reports it', () => {
    const items = new Map<string, string>();
    const cfg: EmergencySplashConfig = { mediaId: 'img', kind: 'image', loop: false, title: 'Т', subtitle: 'П' };
    expect(
      writeEmergencySettings({ getItem: (k) => items.get(k) ?? null, setItem: (k, v) => void items.set(k, v) }, cfg),
    ).toBe(true);
    expect(readEmergencySettings({ getItem: (k) => items.get(k) ?? null, setItem: () => {} })).toEqual(cfg);
    expect(items.has(EMERGENCY_KEY)).toBe(true);
    expect(
      writeEmergencySettings(
        {
          getItem: () => null,
          setItem: () => {
            throw new Error('quota');
          },
        },
        cfg,
      ),
    ).toBe(false);
  });
});

describe('the splash payload', () => {
  test.each([
    ['a picture chosen', { mediaId: 'img', kind: 'image' }, { mediaId: 'img', kind: 'image' }],
    ['"Картинка" without a picture is text only', { mediaId: '', kind: 'image' }, { mediaId: '', kind: '' }],
    ['a medium left over from before text was chosen', { mediaId: 'vid', kind: '' }, { mediaId: '', kind: '' }],
    ['a video', { mediaId: 'vid', kind: 'video' }, { mediaId: 'vid', kind: 'video' }],
  ] as const)('%s', (_name, media, sent) => {
    expect(splashPayload({ ...defaults, ...media, loop: false })).toEqual({ ...defaults, ...sent, loop: false });
  });

  test('texts are trimmed; spaces only give no title', () => {
    expect(splashPayload({ ...defaults, kind: '', title: '   ', subtitle: '  Скоро  ' })).toMatchObject({
      title: '',
      subtitle: 'Скоро',
    });
  });

  test('keeping the edits drops the medium of a text splash and trims the texts', () => {
    const cfg: EmergencySplashConfig = { mediaId: 'vid', kind: '', loop: true, title: ' A ', subtitle: ' B' };
    tidySettings(cfg);
    expect(cfg).toEqual({ mediaId: '', kind: '', loop: true, title: 'A', subtitle: 'B' });
    const video: EmergencySplashConfig = { mediaId: 'vid', kind: 'video', loop: true, title: '', subtitle: '' };
    tidySettings(video);
    expect(video.mediaId).toBe('vid');
  });
});
