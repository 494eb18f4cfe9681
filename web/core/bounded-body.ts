/** A reply's body whole, refused with `tooLarge` as soon as it is declared or found to run past `maxBytes`. */
export async function readBodyWithin(response: Response, maxBytes: number, tooLarge: string): Promise<ArrayBuffer> {
  const declared = Number(response.headers.get('content-length'));
  if (declared > maxBytes) throw new Error(tooLarge);
  if (!response.body) return response.arrayBuffer();
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > maxBytes) {
      await reader.cancel().catch(() => {});
      throw new Error(tooLarge);
    }
    chunks.push(value);
  }
  const whole = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    whole.set(chunk, at);
    at += chunk.byteLength;
  }
  return whole.buffer;
}
