import { EQ_FREQUENCIES } from './equaliser';

export const ANALYSER_FFT_SIZE = 1024;
export const ANALYSER_SMOOTHING = 0.8;
export const ANALYSER_MIN_DB = -90;
export const ANALYSER_MAX_DB = -12;
export const EQ_Q = 1.1;

/** The nodes of the player's sound path; everything runs on any context, offline ones included. */
export interface AudioGraph {
  context: BaseAudioContext;
  filters: BiquadFilterNode[];
  analyser: AnalyserNode;
  master: GainNode;
  /** One gain node per deck, in deck order, each fed by that deck's source. */
  deckGains: GainNode[];
  sources: AudioNode[];
}

export interface AudioGraphInput {
  /** The master level: 0 when muted, else the volume. */
  level: number;
  /** Each deck's fade 0..1, in deck order. */
  fades: readonly number[];
  /** Makes deck `i`'s source; called last, since a media element's source can be made only once. */
  makeSource: (deck: number) => AudioNode;
}

const unit = (value: number) => Math.min(1, Math.max(0, Number.isFinite(value) ? value : 0));

/**
 * Sets a parameter from now on, dropping whatever ramp was scheduled on it before: a fade that
 * lands while an older ramp still runs would otherwise be overwritten by that ramp's end.
 */
export function holdParam(param: AudioParam, value: number, at: number): void {
  param.cancelScheduledValues(at);
  param.setValueAtTime(value, at);
}

/** A linear ramp from `from` to `to` over `seconds`, starting at `at`, replacing any earlier ramp. */
export function rampParam(param: AudioParam, from: number, to: number, seconds: number, at: number): void {
  holdParam(param, from, at);
  param.linearRampToValueAtTime(to, at + seconds);
}

function disconnectAll(nodes: AudioNode[]): void {
  for (const node of nodes) {
    try {
      node.disconnect();
    } catch {
      // A node that never got connected has nothing to drop.
    }
  }
}

/**
 * Decks → deck gains → ten peaking filters in band order → analyser → master → output. The
 * analyser sits before the master, so the spectrum and the meters do not follow the volume.
 * On a failure every node made so far is disconnected and the error goes to the caller.
 */
export function buildAudioGraph(context: BaseAudioContext, input: AudioGraphInput): AudioGraph {
  const made: AudioNode[] = [];
  const keep = <T extends AudioNode>(node: T): T => {
    made.push(node);
    return node;
  };
  try {
    const now = context.currentTime;
    const analyser = keep(context.createAnalyser());
    analyser.fftSize = ANALYSER_FFT_SIZE;
    analyser.smoothingTimeConstant = ANALYSER_SMOOTHING;
    analyser.minDecibels = ANALYSER_MIN_DB;
    analyser.maxDecibels = ANALYSER_MAX_DB;
    const master = keep(context.createGain());
    holdParam(master.gain, unit(input.level), now);
    const filters = EQ_FREQUENCIES.map((frequency) => {
      const filter = keep(context.createBiquadFilter());
      filter.type = 'peaking';
      filter.frequency.value = frequency;
      filter.Q.value = EQ_Q;
      holdParam(filter.gain, 0, now);
      return filter;
    });
    filters.forEach((filter, band) => {
      if (band > 0) filters[band - 1].connect(filter);
    });
    filters[filters.length - 1].connect(analyser);
    analyser.connect(master);
    master.connect(context.destination);
    const deckGains = input.fades.map((fade) => {
      const gain = keep(context.createGain());
      holdParam(gain.gain, unit(fade), now);
      gain.connect(filters[0]);
      return gain;
    });
    const sources = deckGains.map((gain, deck) => {
      const source = keep(input.makeSource(deck));
      source.connect(gain);
      return source;
    });
    return { context, filters, analyser, master, deckGains, sources };
  } catch (error) {
    disconnectAll(made);
    throw error;
  }
}

/** Each band's gain in dB when the equaliser is on, else flat; the filters never leave the chain. */
export function applyFilterGains(graph: AudioGraph, enabled: boolean, gains: readonly number[]): void {
  const at = graph.context.currentTime;
  graph.filters.forEach((filter, band) => holdParam(filter.gain, enabled ? (gains[band] ?? 0) : 0, at));
}

export function setMasterLevel(graph: AudioGraph, level: number): void {
  holdParam(graph.master.gain, unit(level), graph.context.currentTime);
}

export function setDeckFade(graph: AudioGraph, deck: number, fade: number): void {
  holdParam(graph.deckGains[deck].gain, unit(fade), graph.context.currentTime);
}

export interface DeckFade {
  deck: number;
  fade: number;
}

/**
 * The crossfade's two ramps from the decks' present fades: the outgoing to 0 and the incoming to
 * 1, both over `seconds` from the context's present time, so at every instant they sum to one.
 */
export function rampCrossfade(graph: AudioGraph, outgoing: DeckFade, incoming: DeckFade, seconds: number): void {
  const at = graph.context.currentTime;
  rampParam(graph.deckGains[outgoing.deck].gain, unit(outgoing.fade), 0, seconds, at);
  rampParam(graph.deckGains[incoming.deck].gain, unit(incoming.fade), 1, seconds, at);
}

export function disconnectGraph(graph: AudioGraph): void {
  disconnectAll([...graph.sources, ...graph.deckGains, ...graph.filters, graph.analyser, graph.master]);
}
