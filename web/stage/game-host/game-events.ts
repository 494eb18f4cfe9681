/**
 * Events that a game reported through its host. The stage's overlays follow only the runtime's own
 * events, so a game that happens to name its state "black_screen" cannot blank the stage.
 */
const fromGames = new WeakSet<object>();

export function markGameEvent<T extends object>(event: T): T {
  fromGames.add(event);
  return event;
}

export function isGameEvent(event: unknown): boolean {
  return typeof event === 'object' && event !== null && fromGames.has(event);
}
