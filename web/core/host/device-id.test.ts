import { describe, expect, test, vi } from 'vitest';
import { DEVICE_UID_KEY, createDeviceId } from './device-id';

function memoryStorage() {
  const values = new Map<string, string>();
  return {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
  };
}

describe('DeviceId outside the desktop host', () => {
  test('makes one "web-" identifier and keeps it across reloads', async () => {
    const storage = memoryStorage();
    const first = await createDeviceId({ isDesktop: () => false, storage, randomUUID: () => 'u-1' }).get();
    const again = await createDeviceId({ isDesktop: () => false, storage, randomUUID: () => 'u-2' }).get();
    expect(first).toBe('web-u-1');
    expect(again).toBe(first);
    expect(storage.getItem(DEVICE_UID_KEY)).toBe(first);
  });

  test('without a UUID generator uses base-36 digits of a random fraction', async () => {
    vi.spyOn(Math, 'random').mockReturnValueOnce(0.5);
    const id = await createDeviceId({ isDesktop: () => false, storage: memoryStorage(), randomUUID: null }).get();
    expect(id).toBe('web-i');
  });

  test('without page storage the identifier is fixed', async () => {
    await expect(createDeviceId({ isDesktop: () => false, storage: null }).get()).resolves.toBe('web-mvp-device');
  });
});

describe('DeviceId inside the desktop host', () => {
  test('asks the host and makes nothing up', async () => {
    const invoke = vi.fn().mockResolvedValue('6f1c1d2e-0000-4000-8000-000000000000');
    const storage = memoryStorage();
    await expect(createDeviceId({ isDesktop: () => true, invoke, storage }).get()).resolves.toBe(
      '6f1c1d2e-0000-4000-8000-000000000000',
    );
    expect(invoke).toHaveBeenCalledWith('get_device_uid', {});
    expect(storage.getItem(DEVICE_UID_KEY)).toBeNull();
  });

  test('without a command interface fails naming it', async () => {
    await expect(createDeviceId({ isDesktop: () => true }).get()).rejects.toThrow(
      /__TARVELO_HOST__\.invoke.* — идентификатор устройства недоступен$/,
    );
  });
});
