// The scripts a soak run puts into the program's two pages. They only watch and answer: the show
// itself is run through the console's own buttons.

/**
 * In the stage page: notes every animation frame, the frames that came more than 100 ms after the
 * one before, and each change of what the visible layer shows, on the clock both pages share
 * (time origin + now). It also answers the operator's pings, for the bare round trip. The chat
 * screen is pointed at the push double before it mounts.
 */
export const STAGE_SCRIPT = `
  const [chatConfig] = arguments;
  if (chatConfig) window.__TARVELO_CHAT_CFG__ = chatConfig;
  if (window.__soak) return 'kept';
  const now = () => performance.timeOrigin + performance.now();
  const signature = () => {
    if (document.querySelector('.stage-black')) return 'black';
    const layer = document.querySelector('.stage-layer.visible');
    if (!layer || !layer.firstElementChild) return 'none';
    const heading = layer.querySelector('.stage-heading');
    if (layer.querySelector('.splash')) return 'splash:' + (heading ? heading.textContent : '');
    if (layer.querySelector('iframe')) return 'game';
    if (layer.querySelector('.chat-screen')) return 'chat';
    if (layer.querySelector('.visualizer-box')) return 'visualizer';
    const audio = !!layer.querySelector('audio');
    const video = !!layer.querySelector('video');
    if (audio && video) return 'av';
    if (video) return 'video';
    if (audio) return 'music';
    return heading ? 'pause:' + heading.textContent : 'other';
  };
  const soak = { changes: [], frames: 0, longFrames: 0, longest: 0, shown: signature() };
  soak.changes.push({ sig: soak.shown, t: now() });
  let last = 0;
  const frame = (at) => {
    soak.frames += 1;
    if (last) {
      const gap = at - last;
      if (gap > 100) soak.longFrames += 1;
      if (gap > soak.longest) soak.longest = gap;
    }
    last = at;
    const sig = signature();
    if (sig !== soak.shown) {
      soak.shown = sig;
      soak.changes.push({ sig, t: now() });
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  soak.take = () => {
    const taken = { changes: soak.changes, frames: soak.frames, longFrames: soak.longFrames, longest: soak.longest, shown: soak.shown };
    soak.changes = [];
    soak.frames = 0;
    soak.longFrames = 0;
    soak.longest = 0;
    return taken;
  };
  Object.defineProperty(window, '__soak', { value: soak });
  const host = window.__TARVELO_HOST__;
  host.listen('tarvelo://stage-command', ({ payload: message }) => {
    if (message && message.command === 'soak:ping') host.emit('tarvelo://stage-command', { command: 'soak:pong', payload: message.payload });
  });
  return 'new';`;

/**
 * In the operator page: one step through the console's buttons (a preview click on another row
 * first, as an operator looking ahead does), and the bare round trip to the stage and back.
 */
export const OPERATOR_SCRIPT = `
  if (window.__soakOp) return 'kept';
  const now = () => performance.timeOrigin + performance.now();
  const host = window.__TARVELO_HOST__;
  const waiting = new Map();
  // The stage's heartbeats as the console hears them: a silence among them dates a hang.
  const beats = [];
  host.listen('tarvelo://stage-command', ({ payload: message }) => {
    if (message && message.command === 'tarvelo:stageHeartbeat') {
      beats.push(now());
      if (beats.length > 64) beats.shift();
    }
    if (!message || message.command !== 'soak:pong') return;
    const settle = waiting.get(message.payload);
    if (settle) settle(now());
  });
  let pings = 0;
  const rows = () => [...document.querySelectorAll('[data-testid="block-list"] button')];
  const op = {
    beats: () => beats.slice(),
    step(kind, target, preview) {
      const row = rows()[preview];
      if (row) row.click();
      const t0 = now();
      if (kind === 'next') document.querySelector('[aria-label="Следующий блок"]').click();
      else if (kind === 'previous') document.querySelector('[aria-label="Предыдущий блок"]').click();
      else rows()[target].dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
      return t0;
    },
    ping() {
      const id = 'p' + (pings += 1);
      return new Promise((resolve) => {
        const t0 = now();
        const timer = setTimeout(() => (waiting.delete(id), resolve(null)), 5000);
        waiting.set(id, (t1) => {
          clearTimeout(timer);
          waiting.delete(id);
          resolve(t1 - t0);
        });
        host.emit('tarvelo://stage-command', { command: 'soak:ping', payload: id });
      });
    },
  };
  Object.defineProperty(window, '__soakOp', { value: op });
  return 'new';`;

/** What the stage's visible layer shows for each block, as the stage script names it. */
export function blockSignature(block) {
  switch (block.type) {
    case 'splash':
      return `splash:${block.title}`;
    case 'pause':
      return `pause:${block.label}`;
    default:
      return block.type;
  }
}
