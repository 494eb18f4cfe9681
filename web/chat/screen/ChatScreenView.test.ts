// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { ChatMessage, ChatScreenState, ChatSession } from '../client/chat-records';
import type { RealtimeChatHandlers } from '../client/realtime-client';

const service = vi.hoisted(() => ({
  card: null as null | (() => Promise<unknown>),
  state: null as null | (() => Promise<unknown>),
  feed: null as null | (() => Promise<unknown>),
  feedAsked: [] as unknown[][],
  handlers: null as RealtimeChatHandlers | null,
  client: null as null | Record<string, ReturnType<typeof vi.fn>>,
  baseUrls: [] as string[],
}));

vi.mock('../client/chat-api', async (original) => ({
  ...(await original<object>()),
  ChatApi: class {
    constructor({ baseUrl }: { baseUrl: string }) {
      service.baseUrls.push(baseUrl);
    }
    card = () => service.card!();
    publicState = () => service.state!();
    feed = (...asked: unknown[]) => {
      service.feedAsked.push(asked);
      return service.feed!();
    };
  },
}));

vi.mock('../client/realtime-client', async (original) => ({
  ...(await original<object>()),
  RealtimeChatClient: class {
    constructor({ handlers }: { handlers: RealtimeChatHandlers }) {
      service.handlers = handlers;
      const names = [
        'setPublicCode',
        'setPoller',
        'setInitialScreenRevision',
        'setInitialPublicFeedId',
        'configure',
        'subscribePublic',
        'start',
        'check',
        'stop',
      ];
      service.client = Object.fromEntries(names.map((n) => [n, vi.fn()]));
      Object.assign(this, service.client);
    }
  },
}));

const { default: ChatScreenView } = await import('./ChatScreenView.vue');
const { WALL_GAP_MS } = await import('./use-chat-screen');

const BASE = 'https://svc.example/api/v1';
const chat = (extra: Partial<ChatSession> = {}): ChatSession => ({
  id: 7,
  title: 'Юбилей Анны',
  publicCode: 'ab12',
  status: 'live',
  messagesCount: 0,
  screen: { mode: 'wall', revision: 1, payload: null },
  guestUrl: 'https://chat.example/c/ab12/',
  moderation: 'manual',
  maxMessageLength: 500,
  ...extra,
});
const msg = (id: number, extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id,
  status: 'approved',
  isPublic: true,
  body: `сообщение ${id}`,
  participantName: 'Аня',
  createdAt: '',
  ...extra,
});
const screenOf = (mode: string, revision = 1, payload: ChatScreenState['payload'] = null): ChatScreenState => ({
  mode,
  revision,
  payload,
});

function answer({ card = chat(), state = screenOf('wall'), feed = [] as ChatMessage[] } = {}) {
  service.card = async () => ({ data: card });
  service.state = async () => ({ data: state });
  service.feed = async () => ({ data: feed });
}

const mounted: Array<{ unmount(): void }> = [];
type Props = { block: { publicCode?: unknown }; apiBase?: string };
async function show(props: Props = { block: { publicCode: 'ab12' }, apiBase: BASE }) {
  const view = mount(ChatScreenView, { props, attachTo: document.body });
  mounted.push(view);
  await flushPromises();
  return view;
}

/** The view with every render error it raises kept, rather than only logged. */
async function showCollectingErrors() {
  const errors: unknown[] = [];
  const view = mount(ChatScreenView, {
    props: { block: { publicCode: 'ab12' }, apiBase: BASE },
    attachTo: document.body,
    global: { config: { errorHandler: (error) => void errors.push(error) } },
  });
  mounted.push(view);
  await flushPromises();
  return { view, errors };
}

beforeEach(() => {
  service.handlers = null;
  service.client = null;
  service.baseUrls = [];
  service.feedAsked = [];
  answer();
});
afterEach(() => {
  for (const view of mounted.splice(0)) view.unmount();
  document.body.innerHTML = '';
  vi.useRealTimers();
});

describe('which picture shows', () => {
  test.each<[string, Props, () => void, string[]]>([
    [
      'an empty public code',
      { block: { publicCode: '' }, apiBase: BASE },
      () => {},
      ['Tarvelo Chat', 'Чат временно недоступен'],
    ],
    [
      'no service',
      { block: { publicCode: 'ab12' }, apiBase: '' },
      () => {},
      ['Tarvelo Chat', 'Чат временно недоступен'],
    ],
    [
      'a card that fails',
      { block: { publicCode: 'ab12' }, apiBase: BASE },
      () =>
        (service.card = async () => {
          throw new Error('down');
        }),
      ['Чат временно недоступен'],
    ],
    [
      'a finished chat',
      { block: { publicCode: 'ab12' }, apiBase: BASE },
      () => answer({ card: chat({ status: 'finished' }) }),
      ['Было здорово!', 'Сервис предоставлен Tarvelo'],
    ],
    [
      'the service mode "closed" while live',
      { block: { publicCode: 'ab12' }, apiBase: BASE },
      () => answer({ state: screenOf('closed') }),
      ['Было здорово!'],
    ],
    [
      'the service mode "fallback"',
      { block: { publicCode: 'ab12' }, apiBase: BASE },
      () => answer({ state: screenOf('fallback') }),
      ['•••', 'Ждём ваши сообщения'],
    ],
    [
      'an empty wall',
      { block: { publicCode: 'ab12' }, apiBase: BASE },
      () => {},
      ['Ждём ваши сообщения', 'В эфире', 'Сканируй и пиши на экран'],
    ],
    [
      'a paused chat waiting',
      { block: { publicCode: 'ab12' }, apiBase: BASE },
      () => answer({ card: chat({ status: 'paused' }), state: screenOf('waiting') }),
      ['Пауза', 'Приём сообщений временно остановлен'],
    ],
    [
      'the invitation',
      { block: { publicCode: 'ab12' }, apiBase: BASE },
      () => answer({ state: screenOf('welcome_qr'), feed: [msg(3, { body: '  Горько!  ' })] }),
      [
        'Живой чат с залом',
        'Пишите в чат — сообщения появятся на экране',
        'Наведите камеру телефона на QR-код',
        'chat.example/c/ab12',
        'Уже в чате',
        'Горько!',
        '— Аня',
      ],
    ],
    [
      'a highlighted message not held',
      { block: { publicCode: 'ab12' }, apiBase: BASE },
      () => answer({ state: screenOf('highlighted_message', 1, { messageId: 999 }), feed: [msg(3)] }),
      ['Юбилей Анны'],
    ],
    [
      'a question',
      { block: { publicCode: 'ab12' }, apiBase: BASE },
      () =>
        answer({ state: screenOf('question', 1, { questionId: 3 }), feed: [msg(3, { type: 'question', body: '' })] }),
      ['Вопрос из зала', 'Фотография'],
    ],
  ])('%s', async (_, props, arrange, texts) => {
    arrange();
    const view = await show(props);
    for (const text of texts) expect(view.text()).toContain(text);
  });

  test('a closed chat starts no client and refreshes nothing', async () => {
    answer({ card: chat({ status: 'archived' }) });
    await show();
    expect(service.client).toBeNull();
  });
});

describe('running', () => {
  test('the client is set up from the first load and stopped on unmount', async () => {
    answer({ state: screenOf('wall', 4), feed: [msg(3), msg(5, { status: 'pending' }), msg(4)] });
    await show();
    const c = service.client!;
    expect(c.setPublicCode).toHaveBeenCalledWith('ab12');
    expect(c.setInitialScreenRevision).toHaveBeenCalledWith(4);
    expect(c.setInitialPublicFeedId).toHaveBeenCalledWith(4);
    expect(c.subscribePublic).toHaveBeenCalledWith('ab12');
    expect(c.start).toHaveBeenCalled();
    mounted.pop()!.unmount();
    expect(c.stop).toHaveBeenCalled();
  });

  test('the first load and the poll ask for the newest 50 of the feed alone, the most the screen holds', async () => {
    await show();
    const poller = service.client!.setPoller!.mock.calls[0]![0] as { feed(code: string, after?: number): unknown };
    await poller.feed('ab12', 7);
    expect(service.feedAsked).toEqual([
      ['ab12', undefined, 50],
      ['ab12', 7, 50],
    ]);
  });

  test('a message arriving twice is shown once; the wall keeps the newest 30', async () => {
    answer({ feed: Array.from({ length: 40 }, (_, i) => msg(i + 1)) });
    const view = await show();
    service.handlers!.onPublicMessage!(msg(41));
    service.handlers!.onPublicMessage!(msg(41));
    service.handlers!.onPublicMessage!(msg(2));
    await flushPromises();
    const rows = view.findAll('.row').map((r) => Number(r.attributes('data-message-id')));
    expect(rows).toEqual(Array.from({ length: 30 }, (_, i) => i + 12));
  });

  test("a flood of pushed messages is drawn together at a frame, the wall's newest 30 of it, at most twice a second", async () => {
    answer({ feed: [msg(1)] });
    const view = await show();
    const frames: FrameRequestCallback[] = [];
    const asked = vi.spyOn(window, 'requestAnimationFrame').mockImplementation((run) => frames.push(run));
    const drawAt = async (at: number) => {
      frames.splice(0).forEach((run) => run(at));
      await flushPromises();
    };
    const rows = () => view.findAll('.row').map((r) => Number(r.attributes('data-message-id')));
    const newest30 = (last: number) => Array.from({ length: 30 }, (_, i) => last - 29 + i);
    for (let id = 2; id <= 10_001; id += 1) service.handlers!.onPublicMessage!(msg(id));
    await flushPromises();
    expect([rows(), frames.length]).toEqual([[1], 1]);
    await drawAt(1000);
    expect(rows()).toEqual(newest30(10_001));
    service.handlers!.onPublicMessage!(msg(10_002));
    await drawAt(1000 + WALL_GAP_MS - 1);
    expect(rows()).toEqual(newest30(10_001));
    await drawAt(1000 + WALL_GAP_MS);
    expect(rows()).toEqual(newest30(10_002));
    asked.mockRestore();
  });

  test('guest text with markup and script stays text', async () => {
    const hostile = '<img src=x onerror="window.__pwned=1"><script>window.__pwned=2</script>';
    answer({ feed: [msg(1, { body: hostile, participantName: '<b>Злой</b>' })] });
    const view = await show();
    expect(view.find('.text').text()).toBe(hostile);
    expect(view.find('.author').text()).toBe('<b>Злой</b>');
    expect(view.find('.bubble img').exists()).toBe(false);
    expect(view.find('.bubble b').exists()).toBe(false);
  });

  // A bubble without its text or its author's name would show «Гость» alone: such a message stays off.
  test.each<[string, Partial<ChatMessage>, number[]]>([
    ['a body that is a number', { body: 5 as never }, [2]],
    ['a body that is a record', { body: { text: 'x' } as never }, [2]],
    ['a body that is a list', { body: ['x'] as never }, [2]],
    ['a name that is a number', { participantName: 7 as never }, [2]],
    ['a name that is a flag', { participantName: true as never }, [2]],
    ['a participant name that is a record', { participant: { name: {} as never } }, [2]],
    ['attachments that are text', { attachments: 'photo' as never }, [1, 2]],
    ['an attachment that is null', { attachments: [null as never] }, [1, 2]],
  ])('a message with %s from the service leaves the wall and the highlight standing', async (_, extra, shown) => {
    answer({ feed: [msg(1, extra), msg(2)] });
    const { view, errors } = await showCollectingErrors();
    expect(view.findAll('.row').map((r) => Number(r.attributes('data-message-id')))).toEqual(shown);
    service.handlers?.onScreen?.(screenOf('highlighted_message', 2, { messageId: 1 }));
    await flushPromises();
    expect(errors).toEqual([]);
  });

  test.each<[string, () => void]>([
    ['a title that is a number', () => answer({ card: chat({ title: 5 as never }) })],
    [
      'a welcome text that is a record',
      () => answer({ card: chat({ welcomeMessage: {} as never }), state: screenOf('welcome_qr') }),
    ],
    [
      'a guest address that is a number',
      () => answer({ card: chat({ guestUrl: 5 as never }), state: screenOf('welcome_qr') }),
    ],
    [
      'a public code that is a number',
      () => answer({ card: chat({ publicCode: 5 as never }), state: screenOf('welcome_qr') }),
    ],
    [
      'a theme of the wrong types',
      () =>
        answer({ card: chat({ theme: { primaryColor: 5, background: {}, fontScale: 'big', logoText: 7 } as never }) }),
    ],
    ['a theme that is text', () => answer({ card: chat({ theme: 'dark' as never }) })],
    ['a status that is a number', () => answer({ card: chat({ status: 3 as never }) })],
    ['a screen without a payload', () => answer({ state: { mode: 'highlighted_message', revision: 1 } as never })],
    ['a screen whose mode is a number', () => answer({ state: { mode: 5, revision: 1, payload: 'x' } as never })],
    ['a screen that is null', () => answer({ state: null as never })],
  ])('a card or screen with %s from the service draws without an error', async (_, arrange) => {
    arrange();
    const { errors } = await showCollectingErrors();
    expect(errors).toEqual([]);
  });

  test.each([
    ['javascript:alert(1)', null],
    ['data:image/png;base64,AAAA', null],
    ['/storage/p.jpg', 'https://svc.example/storage/p.jpg'],
    ['https://cdn.example/p.jpg', 'https://cdn.example/p.jpg'],
  ])('a photo at %s is shown from %s', async (url, src) => {
    answer({ feed: [msg(1, { attachments: [{ id: 1, url }] })] });
    const view = await show();
    expect(view.find('.photo').exists() ? view.find('.photo').attributes('src') : null).toBe(src);
  });

  test('the status event turns a live chat to the closing screen and back', async () => {
    const view = await show();
    service.handlers!.onStatusChanged!('finished');
    await flushPromises();
    expect(view.text()).toContain('Было здорово!');
    service.handlers!.onStatusChanged!('live');
    await flushPromises();
    expect(view.text()).not.toContain('Было здорово!');
  });

  test('the card is refreshed every 15 s and on focus, which also polls at once', async () => {
    vi.useFakeTimers();
    const view = mount(ChatScreenView, { props: { block: { publicCode: 'ab12' }, apiBase: BASE } });
    await vi.advanceTimersByTimeAsync(0);
    let cards = 0;
    service.card = async () => ({ data: chat({ title: `Новое ${++cards}` }) });
    await vi.advanceTimersByTimeAsync(14999);
    expect(cards).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(view.text()).toContain('Новое 1');
    window.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(0);
    expect(cards).toBe(2);
    expect(service.client!.check).toHaveBeenCalledTimes(1);
    view.unmount();
    window.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(30000);
    expect(cards).toBe(2);
  });

  test('the theme scales the text and colours the names', async () => {
    answer({ card: chat({ theme: { fontScale: 3, primaryColor: 'red' } }), feed: [msg(1)] });
    const view = await show();
    const style = view.find('.chat-screen').attributes('style');
    expect(style).toContain('--cs-scale: 1.6');
    expect(style).toContain('--cs-accent: red');
  });
});
