// @vitest-environment happy-dom
import { afterEach, describe, expect, test } from 'vitest';
import { createHotKeys } from './hot-keys';

const press = (key: string, target: EventTarget = window) => {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event;
};

afterEach(() => {
  document.body.innerHTML = '';
});

describe('the console key handler', () => {
  test('hands a key to the first binding that takes it, only while installed', () => {
    const keys = createHotKeys();
    const heard: string[] = [];
    keys.add((event) => (heard.push(`a:${event.key}`), event.key === 'm'));
    const remove = keys.add((event) => (heard.push(`b:${event.key}`), true));
    keys.install();
    keys.install();
    expect(press('m').defaultPrevented).toBe(true);
    expect(press('x').defaultPrevented).toBe(true);
    remove();
    expect(press('y').defaultPrevented).toBe(false);
    keys.uninstall();
    press('m');
    expect(heard).toEqual(['a:m', 'a:x', 'b:x', 'a:y']);
  });

  test('leaves keys typed into a field to the field', () => {
    const keys = createHotKeys();
    let taken = 0;
    keys.add(() => (taken += 1) > 0);
    keys.install();
    const input = document.body.appendChild(document.createElement('input'));
    expect(press('m', input).defaultPrevented).toBe(false);
    expect(taken).toBe(0);
    keys.uninstall();
  });
});
