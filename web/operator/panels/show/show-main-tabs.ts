import { defineAsyncComponent, type Component } from 'vue';
import type { ShowMainTab } from '../../stores/layout';
import StagePreview from './StagePreview.vue';

const mediaLibrary = defineAsyncComponent(() => import('./MediaLibraryTab.vue'));

/** The show panel's main area: the stage preview and the media library plug in here. */
export const showMainTabs: readonly { id: ShowMainTab; label: string; component: Component }[] = [
  { id: 'preview', label: ' Предпросмотр сцены ', component: StagePreview },
  { id: 'media', label: ' Медиатека ', component: mediaLibrary },
];
