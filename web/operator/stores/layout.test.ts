import { describe, expect, test } from 'vitest';
import { ApiClient } from '../../core/api/api-client';
import type { TokenStore } from '../../core/api/token-store';
import { fakeConsole } from '../testing/fake-console';
import { useLayoutStore } from './layout';

function client(getToken: TokenStore['getToken']): ApiClient {
  return new ApiClient({
    baseUrl: 'https://svc.example/api/v1',
    fetchImpl: () => Promise.reject(new Error('no network here')),
    tokenStore: { getToken, setToken: async () => {}, clear: async () => {} },
  });
}

describe('choosing the chat panel', () => {
  test.each([
    ['in local mode opens the chats', null, false, false],
    ['without a token shows the login prompt', client(async () => null), true, false],
    [
      'when the token cannot be read shows the login prompt',
      client(async () => Promise.reject(new Error('locked'))),
      true,
      false,
    ],
    [
      'with a token held opens the chats and marks the account',
      client(async (origin) => (origin === 'https://svc.example' ? 't' : null)),
      false,
      true,
    ],
  ])('%s', async (_name, serviceClient, prompt, authed) => {
    fakeConsole({ serviceClient });
    const layout = useLayoutStore();
    await layout.selectPanel('chat');
    expect([layout.activePanel, layout.chatLoginPrompt, layout.isAuthed]).toEqual(['chat', prompt, authed]);
    await layout.selectPanel('games');
    expect([layout.activePanel, layout.chatLoginPrompt]).toEqual(['games', false]);
  });
});
