// An operator page of the web build signed in to the service double, its chat following the push double.
import { TEST_TOKEN } from '../../../tests/service-double/doubles.mjs';

/** Every page of the context starts with the account's token stored and the push double's settings. */
export async function signInContext(context, doubles, { extraStorage = {} } = {}) {
  await context.addInitScript(
    ([config, token, origin, extra]) => {
      window.__TARVELO_CHAT_CFG__ = config;
      localStorage.setItem('tarvelo_access_token', token);
      localStorage.setItem('tarvelo_access_token_origin', origin);
      for (const [key, value] of Object.entries(extra)) localStorage.setItem(key, value);
    },
    [doubles.chatConfig, TEST_TOKEN, new URL(doubles.service.apiBase).origin, extraStorage],
  );
}

/** The console on the service double with its chat panel open. */
export async function openChatPanel(context, origin, doubles) {
  const page = await context.newPage();
  await page.goto(`${origin}/index.html?server=${encodeURIComponent(doubles.service.apiBase)}`);
  await page.locator('[data-ready="true"]').waitFor();
  await page.getByTestId('left-nav').getByRole('button', { name: 'Чаты' }).click();
  await page.getByTestId('chat-sidebar').waitFor();
  return page;
}
