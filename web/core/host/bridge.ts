/**
 * The object the desktop host injects into the top frame of its own pages. Outside the host
 * (a plain browser) it is absent and the pages use their web-mode fallbacks.
 */
export interface HostEventMessage<T = unknown> {
  event: string;
  payload: T;
}

export interface HostBridge {
  /** Calls a host command; rejects with the host's error text (a string). */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** Sends an application event to every page of the app, this one included. */
  emit(event: string, payload?: unknown): Promise<void>;
  /** The same with the payload already written as JSON text, so a large one is not written twice. */
  emitJson?(event: string, payloadJson: string): Promise<void>;
  /** Listens to an application event; returns the function that stops listening. */
  listen<T = unknown>(event: string, callback: (message: HostEventMessage<T>) => void): () => void;
  /** Address of a file in the data folder on the host's loopback file server. */
  fileUrl?(absolutePath: string): string;
  /** Base address of the built-in demo media ("<base>/vid-intro.mp4"). */
  builtinMediaBase?: string;
  /** Set only in a page loaded again after its web process ended: "crashed" or "memory". */
  recoveredFrom?: string;
}

declare global {
  interface Window {
    __TARVELO_HOST__?: HostBridge;
  }
}

export function hostBridge(): HostBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__TARVELO_HOST__;
}
