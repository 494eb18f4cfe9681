const stoppers = new Set<() => void>();

/** A preview player registers how to stop it; the answer takes it off again. */
export function registerPreviewStopper(stop: () => void): () => void {
  const own = () => stop();
  stoppers.add(own);
  return () => {
    stoppers.delete(own);
  };
}

/** Stops every preview player; one that fails to stop keeps none of the others playing. */
export function stopAllPreviews(): void {
  for (const stop of [...stoppers]) {
    try {
      stop();
    } catch {
      // A player already gone has nothing left to stop.
    }
  }
}
