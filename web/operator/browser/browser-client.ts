import { commandCaller, missingInterface, type CommandFunction } from '../../core/host/host-commands';
import { clampBrowserRect, type BrowserRect } from './browser-address';

export type BrowserParent = 'operator' | 'stage';
export type BrowserAction = 'back' | 'forward' | 'reload';

/** Where a page is scrolled (shares of its range) and whether it plays sound. */
export interface BrowserProbe {
  rx: number;
  ry: number;
  y: number;
  debug: string;
  playing: boolean;
}

const finite = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

function readProbe(value: unknown): BrowserProbe | null {
  if (typeof value !== 'object' || value === null) return null;
  const probe = value as Record<string, unknown>;
  return {
    rx: finite(probe.rx),
    ry: finite(probe.ry),
    y: finite(probe.y),
    debug: typeof probe.debug === 'string' ? probe.debug : '',
    playing: probe.playing === true,
  };
}

/** The host's browser views, one command each; failures are the host's own texts. */
export class BrowserClient {
  readonly externalInvoke: CommandFunction | undefined;
  private readonly call: CommandFunction;

  constructor(invoke?: CommandFunction) {
    this.externalInvoke = invoke;
    this.call = commandCaller(invoke, missingInterface('браузер недоступен'));
  }

  async open(parent: BrowserParent, url: string, rect: BrowserRect): Promise<void> {
    await this.call('browser_open', { parent, url, ...clampBrowserRect(rect) });
  }

  async bounds(parent: BrowserParent, rect: BrowserRect): Promise<void> {
    await this.call('browser_bounds', { parent, ...clampBrowserRect(rect) });
  }

  async visible(parent: BrowserParent, visible: boolean): Promise<void> {
    await this.call('browser_visible', { parent, visible });
  }

  async action(parent: BrowserParent, action: BrowserAction): Promise<void> {
    await this.call('browser_action', { parent, action });
  }

  async currentUrl(parent: BrowserParent): Promise<string | null> {
    const url = await this.call<unknown>('browser_url', { parent });
    return typeof url === 'string' ? url : null;
  }

  async probe(parent: BrowserParent): Promise<BrowserProbe | null> {
    return readProbe(await this.call<unknown>('browser_probe', { parent }));
  }

  async scrollTo(parent: BrowserParent, rx: number, ry: number): Promise<void> {
    await this.call('browser_scroll_set', { parent, rx, ry });
  }

  async setAudio(parent: BrowserParent, volume: number, muted: boolean): Promise<void> {
    await this.call('browser_audio', { parent, volume, muted });
  }

  async close(parent: BrowserParent): Promise<void> {
    await this.call('browser_close', { parent });
  }
}

export const createBrowserClient = (invoke?: CommandFunction) => new BrowserClient(invoke);

/** The page's one client. */
export const browserClient = createBrowserClient();
