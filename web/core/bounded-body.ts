/** Paces a read: every wait for a chunk goes through `within`, and `heard` follows every chunk. */
export interface ReadPace {
  within<T>(read: Promise<T>): Promise<T>;
  heard(): void;
}

/**
 * A reply's body whole, refused with `tooLarge` as soon as it is declared or found to run past
 * `maxBytes`; with a `pace`, a read that it gives up on ends the body's stream.
 */
export async function readBodyWithin(
  response: Response,
  maxBytes: number,
  tooLarge: string,
  pace?: ReadPace,
): Promise<ArrayBuffer> {
  const declared = Number(response.headers.get('content-length'));
  if (declared > maxBytes) throw new Error(tooLarge);
  if (!response.body) return pace ? pace.within(response.arrayBuffer()) : response.arrayBuffer();
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await (pace ? pace.within(reader.read()) : reader.read());
      if (done) break;
      pace?.heard();
      size += value.byteLength;
      if (size > maxBytes) throw new Error(tooLarge);
      chunks.push(value);
    }
  } catch (error) {
    reader.cancel().catch(() => {});
    throw error;
  }
  const whole = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    whole.set(chunk, at);
    at += chunk.byteLength;
  }
  return whole.buffer;
}
