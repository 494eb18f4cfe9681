// A census of what a page holds, for telling a leak from garbage the collector has not reached yet.
// WebKit has no heap figure a page can read, so the soak counts what it can see: elements in the
// document, elements and canvases made but not yet collected, object addresses not revoked, live
// intervals, pending timeouts and animation frames, window and document listeners, audio nodes.

/**
 * Installed once per page (again after a reload). Counting starts when it is installed: what the
 * page made before is seen only in the document counts.
 */
export const CENSUS_SCRIPT = `
  if (window.__census) return 'kept';
  const made = {};
  const live = {};
  const collected = new FinalizationRegistry((kind) => { live[kind] -= 1; });
  const track = (kind, object) => {
    made[kind] = (made[kind] || 0) + 1;
    live[kind] = (live[kind] || 0) + 1;
    collected.register(object, kind);
    return object;
  };
  const TRACKED = new Set(['video', 'audio', 'canvas', 'iframe', 'img']);
  const createElement = Document.prototype.createElement;
  Document.prototype.createElement = function (name, ...rest) {
    const element = createElement.call(this, name, ...rest);
    const tag = String(name).toLowerCase();
    if (TRACKED.has(tag)) track(tag, element);
    return element;
  };
  if (typeof OffscreenCanvas === 'function') {
    const Original = OffscreenCanvas;
    window.OffscreenCanvas = class extends Original {
      constructor(...args) {
        super(...args);
        track('offscreen canvas', this);
      }
    };
  }
  const Base = window.BaseAudioContext || window.AudioContext;
  if (Base) {
    for (const key of Object.getOwnPropertyNames(Base.prototype)) {
      if (!key.startsWith('create')) continue;
      const original = Base.prototype[key];
      if (typeof original !== 'function') continue;
      Base.prototype[key] = function (...args) {
        const node = original.apply(this, args);
        if (node && typeof node === 'object') track('audio node', node);
        return node;
      };
    }
  }
  const urls = new Set();
  const createObjectURL = URL.createObjectURL;
  const revokeObjectURL = URL.revokeObjectURL;
  URL.createObjectURL = (object) => { const url = createObjectURL(object); urls.add(url); return url; };
  URL.revokeObjectURL = (url) => { urls.delete(url); revokeObjectURL(url); };
  const intervals = new Set();
  const realSetInterval = window.setInterval;
  const realClearInterval = window.clearInterval;
  window.setInterval = (...args) => { const id = realSetInterval(...args); intervals.add(id); return id; };
  window.clearInterval = (id) => { intervals.delete(id); realClearInterval(id); };
  const timeouts = new Set();
  const realSetTimeout = window.setTimeout;
  const realClearTimeout = window.clearTimeout;
  window.setTimeout = (callback, ms, ...rest) => {
    if (typeof callback !== 'function') return realSetTimeout(callback, ms, ...rest);
    const id = realSetTimeout((...a) => { timeouts.delete(id); callback(...a); }, ms, ...rest);
    timeouts.add(id);
    return id;
  };
  window.clearTimeout = (id) => { timeouts.delete(id); realClearTimeout(id); };
  const frames = new Set();
  const realRaf = window.requestAnimationFrame;
  const realCancelRaf = window.cancelAnimationFrame;
  window.requestAnimationFrame = (callback) => {
    const id = realRaf((t) => { frames.delete(id); callback(t); });
    frames.add(id);
    return id;
  };
  window.cancelAnimationFrame = (id) => { frames.delete(id); realCancelRaf(id); };
  const listeners = new Set();
  const keyOf = (target, type, listener, options) => {
    const where = target === window ? 'window' : target === document ? 'document' : null;
    if (!where || !listener) return null;
    const capture = typeof options === 'boolean' ? options : !!(options && options.capture);
    return { key: where + ':' + type + ':' + capture, listener };
  };
  const held = new Map();
  const add = EventTarget.prototype.addEventListener;
  const remove = EventTarget.prototype.removeEventListener;
  EventTarget.prototype.addEventListener = function (type, listener, options) {
    const k = keyOf(this, type, listener, options);
    if (k) {
      if (!held.has(k.key)) held.set(k.key, new Set());
      held.get(k.key).add(k.listener);
    }
    return add.call(this, type, listener, options);
  };
  EventTarget.prototype.removeEventListener = function (type, listener, options) {
    const k = keyOf(this, type, listener, options);
    if (k) held.get(k.key)?.delete(k.listener);
    return remove.call(this, type, listener, options);
  };
  const census = {
    take() {
      const inDocument = {};
      for (const tag of TRACKED) inDocument[tag] = document.getElementsByTagName(tag).length;
      let windowListeners = 0;
      for (const set of held.values()) windowListeners += set.size;
      return {
        nodes: document.getElementsByTagName('*').length,
        inDocument,
        made: { ...made },
        live: { ...live },
        objectUrls: urls.size,
        intervals: intervals.size,
        timeouts: timeouts.size,
        animationFrames: frames.size,
        windowListeners,
      };
    },
    /**
     * Makes the collector run: external memory it is told about (array buffers) is what WebKit's
     * collector counts, so enough of it makes a full collection happen.
     */
    async collect() {
      for (let round = 0; round < 12; round += 1) {
        let junk = [];
        for (let k = 0; k < 8; k += 1) junk.push(new ArrayBuffer(8 * 1024 * 1024));
        junk = null;
        await new Promise((resolve) => realSetTimeout(resolve, 10));
      }
      // Finalizers run in tasks after the collection.
      await new Promise((resolve) => realSetTimeout(resolve, 500));
      return census.take();
    },
  };
  Object.defineProperty(window, '__census', { value: census });
  return 'new';`;
