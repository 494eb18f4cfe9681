// Types of the store's double for the pages' Vitest tests that talk to it.
export interface DrippedAnswer {
  sent: number;
  size: number;
  ended: 'whole' | 'dropped' | null;
}

export interface StoreDouble {
  origin: string;
  apiBase: string;
  drip(method: string, pattern: RegExp, options?: { bytes?: number; everyMs?: number }): void;
  dripped: DrippedAnswer[];
  heal(): void;
  close(): Promise<void>;
}

export function startStoreDouble(options?: { origins?: string[] }): Promise<StoreDouble>;
