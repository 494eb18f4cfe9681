import { vi } from 'vitest';

/**
 * Records every element of the given kinds the page makes from now on, and lets canvases of a
 * fixed size draw on a context that draws nothing: a test can then ask which of them still hold
 * pixels, files or a place in the document once the page moved on.
 */
export function recordMadeElements(
  kinds: string[],
  size: { width: number; height: number },
): Record<string, HTMLElement[]> {
  const made: Record<string, HTMLElement[]> = Object.fromEntries(kinds.map((kind) => [kind, []]));
  const create = document.createElement.bind(document);
  vi.spyOn(document, 'createElement').mockImplementation(((name: string, options?: ElementCreationOptions) => {
    const element = create(name, options);
    made[name]?.push(element);
    return element;
  }) as typeof document.createElement);
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(
    () =>
      new Proxy(
        {},
        {
          get: (_, name: string) => (name.startsWith('create') ? () => ({ addColorStop() {} }) : () => undefined),
          set: () => true,
        },
      ) as never,
  );
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(size.width);
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(size.height);
  return made;
}
