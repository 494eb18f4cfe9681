// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { nextTick } from 'vue';
import LogPanel from './LogPanel.vue';

const LINE_PX = 10;
const BOX_PX = 100;
const lines = (from: number, to: number) =>
  Array.from({ length: to - from }, (_, n) => `[12:00:00] строка ${from + n + 1}`).join('\n');

// A box of 100 px whose content is 10 px a line; the reader's scrolling sends its scroll event.
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'scrollHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return (this.textContent ?? '').split('\n').length * LINE_PX;
  });
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(BOX_PX);
});
afterEach(() => vi.restoreAllMocks());

function panel(text: string, open = true) {
  const wrapper = mount(LogPanel, { props: { open, count: 1, text } });
  const body = () => wrapper.get<HTMLElement>('[data-testid="log-text"]').element;
  const scrollBy = (top: number) => {
    body().scrollTop = top;
    body().dispatchEvent(new Event('scroll'));
  };
  return { wrapper, body, scrollBy };
}

test('the log opens on its newest line and keeps it in view as lines arrive', async () => {
  const { wrapper, body } = panel(lines(0, 40), false);
  await wrapper.setProps({ open: true });
  expect(body().scrollTop).toBe(400);
  await wrapper.setProps({ text: lines(0, 45) });
  expect(body().scrollTop).toBe(450);
});

test('a reader who scrolled up stays where they are until they scroll back to the end', async () => {
  const { wrapper, body, scrollBy } = panel(lines(0, 40));
  await nextTick();
  scrollBy(120);
  await wrapper.setProps({ text: lines(0, 45) });
  expect(body().scrollTop).toBe(120);
  // Within a few pixels of the end counts as the end.
  scrollBy(450 - BOX_PX - 5);
  await wrapper.setProps({ text: lines(0, 50) });
  expect(body().scrollTop).toBe(500);
});
