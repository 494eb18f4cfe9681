/** The part of an audio element a deck uses. */
export interface DeckElement {
  src: string;
  preload: '' | 'none' | 'metadata' | 'auto';
  crossOrigin: string | null;
  playbackRate: number;
  volume: number;
  currentTime: number;
  readonly duration: number;
  readonly paused: boolean;
  readonly ended: boolean;
  play(): Promise<void>;
  pause(): void;
  load(): void;
  removeAttribute(name: string): void;
  addEventListener(type: string, listener: () => void): void;
  removeEventListener(type: string, listener: () => void): void;
}

export interface Deck {
  el: DeckElement;
  /** 0..1: the deck's share of the output during a crossfade. */
  fade: number;
  /** The queue position the deck holds; -1 for none. */
  index: number;
  /** Raised by every load, so a newer load supersedes an older one still waiting. */
  token: number;
  /** The address last set on the element; '' before the first load. */
  url: string;
  /** Starts of the player's own still waiting for the element's answer. */
  starting: number;
  /** The next pause event is a restart's own, not the player's. */
  restarting: boolean;
}

export function createDeck(el: DeckElement): Deck {
  el.preload = 'auto';
  el.crossOrigin = 'anonymous';
  return { el, fade: 0, index: -1, token: 0, url: '', starting: 0, restarting: false };
}

/** Starts the deck's element; while it waits, a restart keeps off it. */
export async function startDeck(deck: Deck): Promise<void> {
  deck.starting += 1;
  try {
    await deck.el.play();
  } finally {
    deck.starting -= 1;
  }
}

/**
 * Starts a playing deck that stands still once more, where it stands. A start still waiting is
 * left alone: the pause would cut it short, and its track has not begun to stand still.
 */
export function restartDeck(deck: Deck): void {
  if (deck.starting > 0 || deck.el.paused) return;
  deck.restarting = true;
  try {
    deck.el.pause();
  } catch {
    // The element is going away with the page; no pause event will take the mark back.
    deck.restarting = false;
    return;
  }
  deck.el.play().catch(() => {});
}

export type LoadOutcome = 'played' | 'failed' | 'superseded';

export interface DeckLoadContext {
  resolveUrl(path: string): Promise<string>;
  releaseUrl(url: string): void;
  rate: number;
  fail(message: string): void;
}

export function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'object' && error !== null && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return String(error);
}

/** A newer load or a pause cutting in rejects the older start with such a message. */
const CUT_SHORT = /interrupted|aborted/i;

/**
 * Loads queue entry `index` with `path` on the deck and starts it. Only the newest load of a deck
 * may change it: one that a newer load (or a pause) overtook ends as 'superseded' and touches
 * nothing after its wait.
 */
export async function loadDeck(deck: Deck, index: number, path: string, load: DeckLoadContext): Promise<LoadOutcome> {
  const token = ++deck.token;
  let url: string;
  try {
    url = await load.resolveUrl(path);
  } catch (error) {
    if (deck.token !== token) return 'superseded';
    load.fail(`Не удалось открыть файл: ${messageOf(error)}`);
    return 'failed';
  }
  if (deck.token !== token) {
    load.releaseUrl(url);
    return 'superseded';
  }
  if (!url) {
    load.fail('Пустой путь к треку');
    return 'failed';
  }
  if (deck.url !== url) {
    const previous = deck.url;
    deck.el.src = url;
    deck.url = url;
    deck.el.load();
    if (previous) load.releaseUrl(previous);
  } else {
    load.releaseUrl(url);
  }
  deck.el.playbackRate = load.rate;
  deck.index = index;
  try {
    await startDeck(deck);
  } catch (error) {
    if (deck.token !== token) return 'superseded';
    const message = messageOf(error);
    if (!CUT_SHORT.test(message)) load.fail(`Не удалось воспроизвести: ${message}`);
    return 'failed';
  }
  return deck.token === token ? 'played' : 'superseded';
}

/** Stops the deck and lets go of its media; failures of a half-torn-down element are ignored. */
export function emptyDeck(deck: Deck, releaseUrl: (url: string) => void): void {
  try {
    deck.el.pause();
    deck.el.removeAttribute('src');
    deck.el.load();
  } catch {
    // The element is going away with the page.
  }
  if (deck.url) releaseUrl(deck.url);
  deck.url = '';
}
