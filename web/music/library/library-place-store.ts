import { defineStore } from 'pinia';
import { ref, shallowRef } from 'vue';
import type { LibraryView, SortDir, SortKey } from './library-view';

/**
 * Where the operator stands in the library: the open folder and the way back, the view, sort and
 * search, and the selection. It outlives the panel, so a switch to the stage preview mid-show and
 * back finds the library as it was left.
 */
export const useLibraryPlaceStore = defineStore('library-place', () => {
  const openFolderId = ref<string | null>(null);
  const history = ref<(string | null)[]>([null]);
  const view = ref<LibraryView>('list');
  const sortKey = ref<SortKey>('title');
  const sortDir = ref<SortDir>('asc');
  const search = ref('');
  const selected = shallowRef<Set<string>>(new Set());
  const anchor = ref<string | null>(null);
  return { openFolderId, history, view, sortKey, sortDir, search, selected, anchor };
});
