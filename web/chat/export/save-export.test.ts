// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from 'vitest';
import { saveExportFile } from './save-export';

const FILE = {
  data: new Blob([new Uint8Array([0x25, 0x50, 0x44, 0x46, 0xff])], { type: 'application/pdf' }),
  fileName: 'chat-ab12-2026-03-05_0007.pdf',
  filterName: 'PDF',
  filterExt: 'pdf',
};

afterEach(() => vi.useRealTimers());

describe('in the desktop host', () => {
  test.each<[string, unknown, boolean]>([
    ['a saved path', '/home/op/Загрузки/chat.pdf', true],
    ['a cancelled dialog', null, false],
    ['an empty path', '', false],
  ])('%s answers %s', async (_, answer, saved) => {
    const invoke = vi.fn(async () => answer);
    await expect(saveExportFile(FILE, { isDesktop: () => true, invoke: invoke as never })).resolves.toBe(saved);
    expect(invoke).toHaveBeenCalledWith('save_export_file', {
      filename: FILE.fileName,
      dataB64: 'JVBERv8=',
      filterName: 'PDF',
      filterExt: 'pdf',
    });
  });

  test("the host's failure text comes back as the error", async () => {
    const invoke = vi.fn(async () => Promise.reject('Не удалось сохранить файл: нет места'));
    await expect(saveExportFile(FILE, { isDesktop: () => true, invoke: invoke as never })).rejects.toThrow(
      'Не удалось сохранить файл: нет места',
    );
  });
});

test('in a plain browser the file is offered as a download and its address revoked 2 s later', async () => {
  vi.useFakeTimers();
  const created = vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:x');
  const revoked = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
  const clicked: HTMLAnchorElement[] = [];
  document.addEventListener('click', (e) => clicked.push(e.target as HTMLAnchorElement), { once: true });
  await expect(saveExportFile(FILE, { isDesktop: () => false })).resolves.toBe(true);
  expect(created).toHaveBeenCalledWith(FILE.data);
  expect(clicked.map((a) => [a.download, a.getAttribute('href')])).toEqual([[FILE.fileName, 'blob:x']]);
  expect(document.querySelector('a')).toBeNull();
  vi.advanceTimersByTime(1999);
  expect(revoked).not.toHaveBeenCalled();
  vi.advanceTimersByTime(1);
  expect(revoked).toHaveBeenCalledWith('blob:x');
});
