// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { afterEach, describe, expect, test } from 'vitest';
import { h } from 'vue';
import ModalShell from './ModalShell.vue';

afterEach(() => {
  document.body.innerHTML = '';
});

function shell(props: Record<string, unknown> = {}) {
  const host = document.createElement('main');
  document.body.append(host);
  const wrapper = mount(ModalShell, {
    attachTo: host,
    props: { layer: 'dialog', 'data-testid': 'modal', ...props },
    slots: { default: () => h('div', { class: 'card' }, h('button', 'Готово')) },
  });
  const backdrop = document.querySelector<HTMLElement>('[data-testid="modal"]')!;
  return { wrapper, host, backdrop };
}

describe('the modal shell', () => {
  test('a click on the backdrop closes; a click on the card or inside it does not', () => {
    const { wrapper, backdrop } = shell();
    backdrop.querySelector<HTMLElement>('.card')!.click();
    backdrop.querySelector('button')!.click();
    expect(wrapper.emitted('close')).toBeUndefined();
    backdrop.click();
    expect(wrapper.emitted('close')).toHaveLength(1);
  });

  test.each([
    [{}, 'var(--layer-dialog)', 'rgba(4, 6, 10, 0.6)', true],
    [{ layer: 'over-builder', dim: 0.55, blur: false }, 'var(--layer-over-builder)', 'rgba(4, 6, 10, 0.55)', false],
  ])('%o sets the layer, the shade and the blur', (props, zIndex, shade, blurred) => {
    const { backdrop } = shell(props);
    expect([
      backdrop.style.zIndex,
      backdrop.style.backgroundColor,
      backdrop.classList.contains('console-backdrop--blur'),
    ]).toEqual([zIndex, shade, blurred]);
  });

  test('the dialog goes to the end of the page unless it is asked to stay in place', () => {
    expect(shell().host.contains(document.querySelector('[data-testid="modal"]'))).toBe(false);
    document.body.innerHTML = '';
    const { host, backdrop } = shell({ inPlace: true });
    expect(host.contains(backdrop)).toBe(true);
  });
});
