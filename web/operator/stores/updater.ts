import { defineStore } from 'pinia';
import { computed, onScopeDispose, reactive } from 'vue';
import { fetchChangelog } from '../updates/changelog';
import { changelogSite } from '../updates/changelog-site';
import { createUpdater, initialUpdaterState, pageAttention } from '../updates/updater-engine';
import { useEnvStore } from './env';

/** The console's updates: the offer, the dialog and the download, over the host's update facility. */
export const useUpdaterStore = defineStore('updater', () => {
  const env = useEnvStore().get();
  const state = reactive(initialUpdaterState());
  const updater = createUpdater({
    state,
    api: env.updater,
    isDesktop: env.isDesktop,
    now: env.now,
    changelog: () => fetchChangelog(changelogSite(env.storage)),
    userAgent: typeof navigator === 'undefined' ? '' : navigator.userAgent,
    watchAttention: pageAttention,
  });
  onScopeDispose(updater.dispose);

  const dialogShown = computed(() => state.modalOpen && state.available !== null);

  return {
    state,
    dialogShown,
    checkForUpdates: updater.checkForUpdates,
    installUpdate: updater.installUpdate,
    openUpdateModal: updater.openUpdateModal,
    closeUpdateModal: updater.closeUpdateModal,
    startUpdateSchedule: updater.startUpdateSchedule,
    stopUpdateSchedule: updater.stopUpdateSchedule,
    setLog: updater.setLog,
  };
});
