// Types of the push double for the pages' Vitest tests that talk to it.
export interface PushDouble {
  key: string;
  host: string;
  port: number;
  origin: string;
  received: Array<{ socketId: string; event?: string; data?: unknown }>;
  handshakes: Array<{ protocol: string | null; client: string | null; version: string | null }>;
  trigger(channel: string, event: string, data: unknown): number;
  dropConnections(): number;
  sendError(code: number | null, message?: string): number;
  refuseConnections(code: number | null): void;
  setSilent(value: boolean): void;
  connectionCount(): number;
  subscribers(channel: string): number;
  close(): Promise<void>;
}

export function startPushDouble(options?: { port?: number; key?: string; secret?: string; activityTimeout?: number }): Promise<PushDouble>;
