import { hostBridge } from './bridge';

/** Calls one host command with its JSON arguments and settles with the host's answer. */
export type CommandFunction = <T = unknown>(command: string, args: Record<string, unknown>) => Promise<T>;

/** Present on the window or the global object only inside the desktop host. */
export function isDesktopHost(): boolean {
  if (hostBridge() !== undefined) return true;
  return (globalThis as { __TARVELO_HOST__?: unknown }).__TARVELO_HOST__ !== undefined;
}

/** The host rejects with its error text as a string; callers read `message` either way. */
export function hostFailure(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  return new Error(typeof reason === 'string' ? reason : String(reason));
}

/** The failure text of an operation whose command interface is missing, naming that interface. */
export function missingInterface(consequence: string): string {
  return `Нет интерфейса команд хоста (window.__TARVELO_HOST__.invoke) — ${consequence}`;
}

/**
 * The command function a wrapper uses: the one it was given, else the host's own, looked up at
 * each call; when there is none the call fails with `missingMessage` and no command runs.
 */
export function commandCaller(given: CommandFunction | undefined, missingMessage: string): CommandFunction {
  return async <T>(command: string, args: Record<string, unknown>): Promise<T> => {
    const bridge =
      hostBridge() ?? (globalThis as { __TARVELO_HOST__?: ReturnType<typeof hostBridge> }).__TARVELO_HOST__;
    const invoke = given ?? (typeof bridge?.invoke === 'function' ? bridge.invoke.bind(bridge) : undefined);
    if (!invoke) throw new Error(missingMessage);
    try {
      return await invoke<T>(command, args);
    } catch (reason) {
      throw hostFailure(reason);
    }
  };
}
