export type Automation =
  | { kind: 'cancel'; time: number }
  | { kind: 'set'; value: number; time: number }
  | { kind: 'ramp'; value: number; time: number };

/** An audio parameter that keeps its automation, so a test can read its value at any time. */
export class FakeParam {
  readonly log: Automation[] = [];
  private timeline: Automation[] = [];
  constructor(public value: number) {}

  cancelScheduledValues(time: number): this {
    this.log.push({ kind: 'cancel', time });
    this.timeline = this.timeline.filter((event) => event.time < time);
    return this;
  }

  setValueAtTime(value: number, time: number): this {
    this.log.push({ kind: 'set', value, time });
    this.timeline.push({ kind: 'set', value, time });
    this.value = value;
    return this;
  }

  linearRampToValueAtTime(value: number, time: number): this {
    this.log.push({ kind: 'ramp', value, time });
    this.timeline.push({ kind: 'ramp', value, time });
    return this;
  }

  valueAt(t: number): number {
    let prev = { time: 0, value: this.timeline.length ? Number.NaN : this.value };
    for (const event of [...this.timeline].sort((a, b) => a.time - b.time)) {
      if (event.kind === 'cancel') continue;
      if (event.kind === 'ramp' && t < event.time) {
        if (t <= prev.time) return prev.value;
        return prev.value + ((event.value - prev.value) * (t - prev.time)) / (event.time - prev.time);
      }
      if (event.time > t) return prev.value;
      prev = { time: event.time, value: event.value };
    }
    return prev.value;
  }
}

export class FakeNode {
  readonly outputs: FakeNode[] = [];
  disconnected = false;
  connect(target: FakeNode): FakeNode {
    this.outputs.push(target);
    return target;
  }
  disconnect(): void {
    this.disconnected = true;
  }
}

export class FakeGain extends FakeNode {
  readonly gain = new FakeParam(1);
}

export class FakeFilter extends FakeNode {
  type = 'lowpass';
  readonly frequency = new FakeParam(350);
  readonly Q = new FakeParam(1);
  readonly gain = new FakeParam(0);
}

export class FakeAnalyser extends FakeNode {
  fftSize = 2048;
  smoothingTimeConstant = 0.8;
  minDecibels = -100;
  maxDecibels = -30;
  level = 0;
  reads = 0;
  get frequencyBinCount(): number {
    return this.fftSize / 2;
  }
  getByteFrequencyData(buffer: Uint8Array): void {
    this.reads += 1;
    buffer.fill(this.level);
  }
  /** Time-domain bytes of a square wave of `level` around the 128 mid-line. */
  getByteTimeDomainData(buffer: Uint8Array): void {
    this.reads += 1;
    buffer.forEach((_, i) => (buffer[i] = 128 + (i % 2 ? this.level : -this.level)));
  }
}

export class FakeSource extends FakeNode {
  constructor(readonly element: unknown) {
    super();
  }
}

/** A context whose nodes record what the engine does to them; `failAt` makes one factory throw. */
export class FakeAudioContext {
  currentTime = 0;
  state: 'running' | 'suspended' | 'closed' = 'running';
  resumes = 0;
  readonly destination = new FakeNode();
  readonly gains: FakeGain[] = [];
  readonly filters: FakeFilter[] = [];
  readonly analysers: FakeAnalyser[] = [];
  readonly sources: FakeSource[] = [];
  constructor(private readonly failAt?: 'createBiquadFilter' | 'createMediaElementSource') {}

  createGain(): FakeGain {
    const node = new FakeGain();
    this.gains.push(node);
    return node;
  }
  createBiquadFilter(): FakeFilter {
    if (this.failAt === 'createBiquadFilter') throw new Error('no filters');
    const node = new FakeFilter();
    this.filters.push(node);
    return node;
  }
  createAnalyser(): FakeAnalyser {
    const node = new FakeAnalyser();
    this.analysers.push(node);
    return node;
  }
  createMediaElementSource(element: unknown): FakeSource {
    if (this.failAt === 'createMediaElementSource') throw new Error('no source');
    const node = new FakeSource(element);
    this.sources.push(node);
    return node;
  }
  resume(): Promise<void> {
    this.resumes += 1;
    this.state = 'running';
    return Promise.resolve();
  }
  close(): Promise<void> {
    this.state = 'closed';
    return Promise.resolve();
  }
}
