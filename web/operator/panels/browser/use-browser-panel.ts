import { useIntervalFn, useResizeObserver, useEventListener } from '@vueuse/core';
import { nextTick, onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue';
import { BROWSER_URL_KEY, addressToUrl, isWebAddress, type BrowserRect } from '../../browser/browser-address';
import type { BrowserClient } from '../../browser/browser-client';
import type { HostBridge } from '../../../core/host/bridge';

const FOLLOW_ADDRESS_MS = 1000;
const MIRROR_SCROLL_MS = 180;
const ACTION_FOLLOW_DELAY_MS = 350;
const STAGE_RECT: BrowserRect = { x: 0, y: 0, width: 1, height: 1 };
const NOT_MEASURABLE = 'Не удалось определить область браузера';
const NO_ADDRESS_FOR_STAGE = 'Введите адрес сайта, чтобы вывести его на сцену';

export interface BrowserPanelOptions {
  client: Pick<BrowserClient, 'open' | 'bounds' | 'visible' | 'action' | 'currentUrl' | 'probe' | 'scrollTo' | 'close'>;
  isDesktop: boolean;
  obscured: Ref<boolean>;
  stageOutput: Ref<boolean>;
  stageOpen: Ref<boolean>;
  frame: Ref<HTMLElement | null>;
  addressField: Ref<HTMLInputElement | null>;
  storage: Pick<Storage, 'getItem' | 'setItem'> | undefined;
  openStageWindow(): Promise<void>;
  /** The host's application events, which report pages that did not load; absent outside the host. */
  hostEvents?: Pick<HostBridge, 'listen'>;
  setStageOutput(value: boolean): void;
  stageOpened(): void;
  log(text: string): void;
  userAgent?: string;
}

const LOAD_FAILED_EVENT = 'browser-load-failed';
/** A view's page lost its web process; the host loads it again, or stands in for it once it keeps dying. */
const PROCESS_ENDED_EVENT = 'browser-process-ended';
const MESSAGE_LIMIT = 500;

/** A page that did not load, as the host reports it; any page may send events, so the shape is checked. */
export function loadFailureOf(payload: unknown): { parent: string; message: string } | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { parent, message } = payload as Record<string, unknown>;
  if (typeof parent !== 'string' || typeof message !== 'string' || message.trim() === '') return null;
  return { parent, message: message.slice(0, MESSAGE_LIMIT) };
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** On a Mac the host's window title bar lies inside the content's coordinates; elsewhere it does not. */
export function titleBarOffset(
  isDesktop: boolean,
  userAgent: string,
  view: { outerHeight: number; devicePixelRatio: number; innerHeight: number },
): number {
  if (!isDesktop || !/mac/i.test(userAgent)) return 0;
  const offset = Math.round(view.outerHeight / (view.devicePixelRatio || 1) - view.innerHeight);
  return Number.isFinite(offset) ? Math.max(0, offset) : 0;
}

/** The browser panel: the operator's native view over the frame area, and its mirror on the stage. */
export function useBrowserPanel(options: BrowserPanelOptions) {
  const { client } = options;
  const stored = (() => {
    try {
      return options.storage?.getItem(BROWSER_URL_KEY) ?? null;
    } catch {
      return null;
    }
  })();
  // No start page: with nothing stored the panel asks for an address and opens no view.
  const address = ref(isWebAddress(stored) ? stored : '');
  const operatorViewOpened = ref(false);
  const opening = ref(false);
  const browserError = ref('');
  let disposed = false;
  let lastStageUrl = '';
  let lastScroll = { rx: -1, ry: -1 };
  // Raised by every address the operator asks for: a following round that asked the view before
  // it is older than that address and must not take it back, in the bar or on the stage.
  let asked = 0;
  let placement = 0;
  let stopResizing: (() => void) | null = null;

  function store(url: string): void {
    try {
      options.storage?.setItem(BROWSER_URL_KEY, url);
    } catch {
      // The address is only a convenience for the next start.
    }
  }

  function showError(error: unknown): void {
    browserError.value = messageOf(error);
    options.log(`Браузер: ${browserError.value}`);
  }

  function measure(): BrowserRect | null {
    const box = options.frame.value?.getBoundingClientRect();
    if (!box || box.width < 2 || box.height < 2) return null;
    const offset = titleBarOffset(options.isDesktop, options.userAgent ?? navigator.userAgent, window);
    return { x: box.left, y: box.top + offset, width: box.width, height: box.height };
  }

  async function openOnStage(url: string): Promise<void> {
    if (!options.stageOutput.value) return;
    // Cleared before the call: the host may report the page that did not load before it answers.
    browserError.value = '';
    try {
      await client.open('stage', url, STAGE_RECT);
      lastStageUrl = url;
    } catch (error) {
      showError(error);
    }
  }

  async function navigate(): Promise<void> {
    const url = addressToUrl(address.value);
    if (!url) return;
    asked += 1;
    address.value = url;
    store(url);
    const rect = measure();
    if (rect) {
      opening.value = true;
      browserError.value = '';
      try {
        await client.open('operator', url, rect);
        if (disposed) return;
        viewOpened();
        if (options.obscured.value) await client.visible('operator', false);
      } catch (error) {
        showError(error);
      } finally {
        opening.value = false;
      }
    }
    await openOnStage(url);
  }

  async function followAddress(): Promise<void> {
    if (disposed) return;
    const round = asked;
    try {
      const url = await client.currentUrl('operator');
      if (round !== asked || !isWebAddress(url)) return;
      if (document.activeElement !== options.addressField.value) {
        address.value = url;
        store(url);
      }
      if (options.stageOutput.value && url !== lastStageUrl) {
        await client.open('stage', url, STAGE_RECT);
        lastStageUrl = url;
      }
    } catch {
      // The next round asks again.
    }
  }

  async function mirrorScroll(): Promise<void> {
    if (!options.stageOutput.value) return;
    try {
      const probe = await client.probe('operator');
      if (!probe) return;
      if (Math.abs(probe.rx - lastScroll.rx) < 0.001 && Math.abs(probe.ry - lastScroll.ry) < 0.001) return;
      lastScroll = { rx: probe.rx, ry: probe.ry };
      await client.scrollTo('stage', probe.rx, probe.ry);
    } catch {
      // A page that cannot be probed is simply not mirrored this round.
    }
  }

  async function act(action: 'back' | 'forward' | 'reload'): Promise<void> {
    asked += 1;
    try {
      await client.action('operator', action);
      setTimeout(() => void followAddress(), ACTION_FOLLOW_DELAY_MS);
    } catch (error) {
      showError(error);
    }
  }

  async function setOnStage(on: boolean): Promise<void> {
    asked += 1;
    browserError.value = '';
    try {
      if (on) {
        const url = addressToUrl(address.value);
        if (!url) throw new Error(NO_ADDRESS_FOR_STAGE);
        if (!options.stageOpen.value) {
          await options.openStageWindow();
          options.stageOpened();
          options.log('Сцена открыта для показа браузера');
        }
        address.value = url;
        store(url);
        await client.open('stage', url, STAGE_RECT);
        lastStageUrl = url;
        lastScroll = { rx: -1, ry: -1 };
        options.setStageOutput(true);
        // The console hands the new state back through the props on its next render.
        await nextTick();
        await mirrorScroll();
        options.log('Браузер выведен на сцену (поверх программы)');
      } else {
        await client.close('stage');
        lastStageUrl = '';
        options.setStageOutput(false);
        options.log('Браузер убран со сцены');
      }
    } catch (error) {
      options.setStageOutput(false);
      showError(error);
    }
  }

  const follow = useIntervalFn(() => void followAddress(), FOLLOW_ADDRESS_MS, { immediate: false });
  const mirror = useIntervalFn(() => void mirrorScroll(), MIRROR_SCROLL_MS, { immediate: false });

  function schedulePlacement(): void {
    cancelAnimationFrame(placement);
    placement = requestAnimationFrame(() => {
      if (!operatorViewOpened.value || disposed) return;
      const rect = measure();
      if (rect) void client.bounds('operator', rect).catch(() => {});
    });
  }

  /** The first view opened: from now on it is kept in place and followed. */
  function viewOpened(): void {
    if (operatorViewOpened.value) return;
    operatorViewOpened.value = true;
    stopResizing = useResizeObserver(options.frame, schedulePlacement).stop;
    follow.resume();
    mirror.resume();
  }

  async function mount(): Promise<void> {
    if (!options.isDesktop) return;
    const rect = measure();
    if (!rect) {
      browserError.value = NOT_MEASURABLE;
      return;
    }
    const url = addressToUrl(address.value);
    if (!url) return;
    try {
      await client.open('operator', url, rect);
      if (disposed) return;
      viewOpened();
      if (options.obscured.value) await client.visible('operator', false);
      options.log('Браузер готов');
    } catch (error) {
      showError(error);
      return;
    }
    if (disposed) return;
    if (options.stageOutput.value) await openOnStage(url);
  }

  if (options.isDesktop) useEventListener(window, 'resize', schedulePlacement);

  watch(options.obscured, (obscured) => {
    if (operatorViewOpened.value) void client.visible('operator', !obscured).catch(() => {});
  });
  watch(options.stageOutput, (on) => {
    // Turned off from outside (the stage closed, the console switched it off); the switch closes its own.
    if (on || lastStageUrl === '') return;
    lastStageUrl = '';
    void client.close('stage').catch(() => {});
  });

  /** What the host reports of a view; only what the operator must act on stays shown in the panel. */
  function hostReport(payload: unknown, shownInPanel: boolean): void {
    const failure = loadFailureOf(payload);
    if (!failure || disposed) return;
    // The audience sees a quiet page; the operator reads why in the log.
    if (failure.parent === 'stage') options.log(`Браузер на сцене: ${failure.message}`);
    else if (failure.parent !== 'operator') return;
    else if (shownInPanel) showError(failure.message);
    else options.log(`Браузер: ${failure.message}`);
  }

  const stopHostReports =
    options.isDesktop && options.hostEvents
      ? [
          options.hostEvents.listen(LOAD_FAILED_EVENT, ({ payload }) => hostReport(payload, true)),
          options.hostEvents.listen(PROCESS_ENDED_EVENT, ({ payload }) =>
            hostReport(payload, (payload as { reloading?: unknown }).reloading === false),
          ),
        ]
      : [];

  onMounted(() => void mount());
  onBeforeUnmount(() => {
    disposed = true;
    follow.pause();
    mirror.pause();
    cancelAnimationFrame(placement);
    stopResizing?.();
    for (const stop of stopHostReports) stop();
    if (operatorViewOpened.value) void client.visible('operator', false).catch(() => {});
  });

  return { address, opening, browserError, operatorViewOpened, navigate, act, setOnStage, followAddress, mirrorScroll };
}
