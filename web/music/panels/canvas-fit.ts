/**
 * Sizes a canvas's backing store to its displayed size at the page's pixel ratio (at most 2) and
 * gives the size to draw in; the backing size changes only when it differs, since every change
 * clears the canvas and costs an allocation.
 */
export function fitCanvas(
  canvas: Pick<HTMLCanvasElement, 'width' | 'height' | 'clientWidth' | 'clientHeight'>,
  devicePixelRatio: number | undefined,
): { width: number; height: number; ratio: number } {
  const ratio = Math.min(2, devicePixelRatio || 1);
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  const backingWidth = Math.max(1, Math.round(width * ratio));
  const backingHeight = Math.max(1, Math.round(height * ratio));
  if (canvas.width !== backingWidth) canvas.width = backingWidth;
  if (canvas.height !== backingHeight) canvas.height = backingHeight;
  return { width, height, ratio };
}
