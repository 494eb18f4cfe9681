import { SERVICE_ORIGIN } from '../../core/api/service-origin';
import { broadcastingAuthAddress } from './chat-api';
import type { RealtimeChatConfig } from './realtime-client';

declare const __TARVELO_REALTIME_KEY__: string;

/** The push service's built-in settings: it lives beside the online service, on its host. */
export const BUILT_IN_REALTIME = {
  host: new URL(SERVICE_ORIGIN).hostname,
  port: 443,
  scheme: 'https',
  key: __TARVELO_REALTIME_KEY__,
} as const;

/** The page-global object through which a deployment or a test points the stage at another push service. */
export interface PageChatConfig {
  host?: unknown;
  port?: unknown;
  scheme?: unknown;
  key?: unknown;
}

const text = (value: unknown, fallback: string) => (typeof value === 'string' ? value : fallback);
const port = (value: unknown) =>
  typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= 65535 ? value : BUILT_IN_REALTIME.port;

/** The stage's settings: the page-global object's values where it has them, else the built-in ones; an empty host means polling only. */
export function stageRealtimeConfig(
  pageConfig: PageChatConfig | undefined = (globalThis as { __TARVELO_CHAT_CFG__?: PageChatConfig })
    .__TARVELO_CHAT_CFG__,
): RealtimeChatConfig | null {
  const given = pageConfig !== null && typeof pageConfig === 'object' ? pageConfig : {};
  const host = text(given.host, BUILT_IN_REALTIME.host);
  if (host === '') return null;
  return {
    host,
    port: port(given.port),
    scheme: text(given.scheme, BUILT_IN_REALTIME.scheme),
    key: text(given.key, BUILT_IN_REALTIME.key),
  };
}

/**
 * The operator panel's settings: the same push service as the stage's, its private channels
 * authorised by the online service; an empty host means polling only.
 */
export function operatorRealtimeConfig(
  baseUrl: string,
  pageConfig: PageChatConfig | undefined = (globalThis as { __TARVELO_CHAT_CFG__?: PageChatConfig })
    .__TARVELO_CHAT_CFG__,
): RealtimeChatConfig | null {
  const config = stageRealtimeConfig(pageConfig);
  return config && { ...config, authEndpoint: broadcastingAuthAddress(baseUrl) };
}
