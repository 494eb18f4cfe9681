import { describe, expect, test } from 'vitest';
import {
  clampLength,
  emptySettingsForm,
  lengthFromField,
  previewBackground,
  sameColour,
  settingsFormOf,
} from './settings-form';
import { session } from './testing/fake-chat-panel';

describe('the form from a chat', () => {
  test('absent values take the defaults; anything but false turns a switch on', () => {
    const form = settingsFormOf(
      session(1, {
        welcomeMessage: null,
        allowQuestions: undefined,
        theme: { showAvatars: 0 as never, showQr: false },
      }),
    );
    expect(form).toEqual({ ...emptySettingsForm(), title: 'Чат 1', showQr: false });
  });

  test('values of the wrong kind from the service fall back field by field', () => {
    const form = settingsFormOf(
      session(1, { title: 5 as never, maxMessageLength: '300' as never, theme: 'dark' as never }),
    );
    expect(form).toEqual(emptySettingsForm());
  });

  test('before any chat: manual moderation, 500 characters, the default colours, everything on', () => {
    expect(emptySettingsForm()).toEqual({
      title: '',
      welcomeMessage: '',
      moderation: 'manual',
      allowQuestions: true,
      maxMessageLength: 500,
      primaryColor: '#7a6bff',
      background: '#0f1117',
      fontScale: 1,
      showAvatars: true,
      showQr: true,
      animate: true,
      showTitle: true,
    });
  });
});

describe('the length field', () => {
  test.each<[string, number, number]>([
    ['', 420, 420],
    ['   ', 420, 420],
    ['abc', 420, 420],
    ['0', 420, 0],
    ['5000', 420, 5000],
    ['300', 420, 300],
  ])('typed %j over %s holds %s', (typed, previous, held) => expect(lengthFromField(typed, previous)).toBe(held));

  test.each<[number, number]>([
    [0, 1],
    [-3, 1],
    [1, 1],
    [2000, 2000],
    [2001, 2000],
    [299.6, 300],
    [Number.POSITIVE_INFINITY, 1],
  ])('%s is sent as %s', (value, sent) => expect(clampLength(value)).toBe(sent));
});

describe('colours', () => {
  test.each<[string, string]>([
    ['#db2777', 'rgba(219, 39, 119, 0.32)'],
    ['db2777', 'rgba(219, 39, 119, 0.32)'],
    ['#abc', 'rgba(170, 187, 204, 0.32)'],
    ['red', 'rgba(122, 107, 255, 0.32)'],
  ])('the preview glow of accent %s is %s', (accent, glow) => {
    expect(previewBackground({ primaryColor: accent, background: '#05070d' })).toBe(
      `radial-gradient(120% 90% at 82% -10%, ${glow}, transparent 60%), radial-gradient(100% 80% at 0% 112%, rgba(219, 39, 119, 0.20), transparent 55%), #05070d`,
    );
  });

  test('swatches compare colours ignoring case', () => {
    expect(sameColour('#DB2777', '#db2777')).toBe(true);
    expect(sameColour('#db2777', '#db2778')).toBe(false);
  });
});
