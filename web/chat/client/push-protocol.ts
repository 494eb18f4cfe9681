import { APP_VERSION } from '../../core/version';

/** The protocol version spoken; a service reads a missing one as version 1. */
export const PUSH_PROTOCOL = 7;
export const PUSH_CLIENT_NAME = 'tarvelo-js';
/** How long the service gets to answer a ping before the socket counts as dead. */
export const PONG_WAIT_MS = 30_000;
/**
 * How long the service gets to open a socket and name the connection, and to answer a private
 * channel's authorisation: a socket or request left hanging would hold the channel off unseen.
 */
export const HANDSHAKE_WAIT_MS = 15_000;
export const AUTH_WAIT_MS = 15_000;
/** Silence before a ping when the service names no activity timeout, and the longest one taken from it. */
export const ACTIVITY_TIMEOUT_MS = 120_000;
/** A service announcing less is not believed: it would have the client ping without pause. */
const MIN_ACTIVITY_TIMEOUT_MS = 1_000;

export const protocolQuery = (release = APP_VERSION) =>
  `?protocol=${PUSH_PROTOCOL}&client=${PUSH_CLIENT_NAME}&version=${encodeURIComponent(release)}`;

/**
 * What an error code of the service asks of the client: `give-up` ends the attempts (the key,
 * the application or the client is refused, and asking again changes nothing), `backoff`
 * reconnects after a wait that grows, `at-once` reconnects without waiting; none leaves the
 * connection as it is.
 */
export type RefusalAction = 'give-up' | 'backoff' | 'at-once';

export function refusalAction(code: unknown): RefusalAction | null {
  if (typeof code !== 'number' || !Number.isInteger(code)) return null;
  if (code >= 4000 && code < 4100) return 'give-up';
  if (code >= 4100 && code < 4200) return 'backoff';
  if (code >= 4200 && code < 4300) return 'at-once';
  return null;
}

/** The announced activity timeout (seconds) in ms, bounded; nothing readable keeps the default. */
export function activityTimeoutMs(seconds: unknown): number {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds) || seconds <= 0) return ACTIVITY_TIMEOUT_MS;
  return Math.min(ACTIVITY_TIMEOUT_MS, Math.max(MIN_ACTIVITY_TIMEOUT_MS, seconds * 1000));
}
