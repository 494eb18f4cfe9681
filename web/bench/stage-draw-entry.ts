// What the stage benchmark's drawing page needs, bundled for a plain page.
export { drawVisualizerFrame, newCanvasState } from '../core/visualizer/canvas-draw';
export { VISUALIZER_PRESETS } from '../core/visualizer/presets';
export { resolveRenderProfile } from '../core/render/render-profile';
