import { defineStore, storeToRefs } from 'pinia';
import { computed, ref } from 'vue';
import { filterCatalog, storeCategories, storePrice, storeRating, type CatalogGame } from '../online/catalog';
import {
  installLabelOf,
  nextInstallProgress,
  readStoreProgress,
  STORE_PROGRESS_EVENT,
  type InstallPhase,
} from '../online/install-progress';
import { siteBaseOf } from '../online/service-address';
import { useEnvStore } from './env';
import { useLayoutStore } from './layout';
import { useLogStore } from './log';
import { useProgramStore } from './program';
import { useConsoleStepsStore } from '../console-steps';

export type AuthMode = 'login' | 'register';

const LOCAL_MODE_NOTE = 'Сервер не подключён — магазин недоступен (локальный режим)';
const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** The operator's account and the store: login, the catalog and installing from it. */
export const useStoreAccountStore = defineStore('store-account', () => {
  const env = useEnvStore().get();
  const http = env.serverApi;
  const { log } = useLogStore();
  const layout = useLayoutStore();
  const program = useProgramStore();
  const { isAuthed, userMenuOpen, chatLoginPrompt: chatAuthRequired } = storeToRefs(layout);
  const toast = (text: string) => useConsoleStepsStore().steps.showMediaToast(text);

  const catalogGames = ref<CatalogGame[]>([]);
  const authEmail = ref('');
  const authPassword = ref('');
  const authError = ref<string | null>(null);
  const storeMsg = ref<string | null>(null);
  const storeSearch = ref('');
  const storeCategory = ref('');
  const selectedStoreGameId = ref<string | null>(null);
  const installProgress = ref(0);
  const installPhase = ref<InstallPhase>('');
  const installingGameId = ref<string | null>(null);
  const authMode = ref<AuthMode>('login');
  const regName = ref('');
  const userName = ref('');
  const userEmail = ref('');
  const busy = ref(false);

  const categories = computed(() => storeCategories(catalogGames.value));
  const filteredCatalogGames = computed(() =>
    filterCatalog(catalogGames.value, storeSearch.value, storeCategory.value),
  );
  const catalogGame = (id: string) => catalogGames.value.find((game) => game.id === id) ?? null;
  const selectedStoreGame = computed(() =>
    selectedStoreGameId.value === null ? null : catalogGame(selectedStoreGameId.value),
  );
  const installLabel = computed(() => installLabelOf(installPhase.value, installProgress.value));
  const siteBaseUrl = computed(() => siteBaseOf(env.onlineServiceBase));

  function selectStoreGame(id: string | null): void {
    selectedStoreGameId.value = id;
  }

  function storeNote(text: string): void {
    storeMsg.value = text;
    log(`Магазин: ${text}`);
  }

  async function refreshStore(): Promise<void> {
    if (!http) {
      storeNote(LOCAL_MODE_NOTE);
      return;
    }
    try {
      isAuthed.value = await http.isAuthenticated();
      if (isAuthed.value) {
        const user = await http.me();
        storeNote(`Вход выполнен: ${user.name}`);
        userName.value = user.name;
        userEmail.value = user.email;
      }
      const catalog = await http.catalog();
      catalogGames.value = catalog.games;
      if (catalog.faults !== '') storeNote(`Ошибка магазина: ${catalog.faults}`);
    } catch (error) {
      storeNote(`Ошибка магазина: ${messageOf(error)}`);
    }
  }

  function closeUserMenu(): void {
    userMenuOpen.value = false;
    authError.value = null;
  }

  function toggleUserMenu(): void {
    if (userMenuOpen.value) {
      closeUserMenu();
      return;
    }
    authError.value = http ? null : 'Сервер не подключён';
    userMenuOpen.value = true;
  }

  function openAuthFromChat(): void {
    authMode.value = 'login';
    toggleUserMenu();
  }

  async function doAuthSubmit(): Promise<void> {
    // A second press while the first is on its way would register the account twice.
    if (!http || busy.value) return;
    authError.value = null;
    busy.value = true;
    try {
      if (authMode.value === 'register') {
        const user = await http.register(regName.value, authEmail.value, authPassword.value);
        userName.value = user.name;
        userEmail.value = user.email;
        isAuthed.value = true;
        regName.value = '';
        storeNote(`Регистрация выполнена: ${user.name}`);
      } else {
        const user = await http.login(authEmail.value, authPassword.value);
        userName.value = user.name;
        userEmail.value = user.email;
        isAuthed.value = true;
        storeNote(`Вход выполнен: ${user.name}`);
      }
      authPassword.value = '';
      userMenuOpen.value = false;
      chatAuthRequired.value = false;
      await refreshStore();
    } catch (error) {
      authError.value = messageOf(error);
    } finally {
      busy.value = false;
    }
  }

  async function doLogout(): Promise<void> {
    if (!http) return;
    await http.logout();
    isAuthed.value = false;
    userName.value = '';
    userEmail.value = '';
    storeNote('Выход выполнен');
    if (layout.activePanel === 'chat') chatAuthRequired.value = true;
  }

  /** The host downloads and installs; the page only shows how far it got. */
  function followHostProgress(gameId: string): () => void {
    return env.listenHost(STORE_PROGRESS_EVENT, (payload) => {
      const report = readStoreProgress(payload);
      if (!report || report.gameId !== gameId || installPhase.value !== 'download') return;
      if (report.phase === 'install') {
        installProgress.value = 100;
        installPhase.value = 'install';
      } else {
        installProgress.value = nextInstallProgress(installProgress.value, report.received, report.total);
      }
    });
  }

  async function installFromStore(gameId: string): Promise<void> {
    if (!http) return;
    if (!env.isDesktop) {
      toast('Установка из магазина доступна только в desktop-приложении');
      return;
    }
    if (installingGameId.value !== null) return;
    if (!isAuthed.value) {
      toast('Войдите в аккаунт, чтобы устанавливать игры');
      toggleUserMenu();
      return;
    }
    installingGameId.value = gameId;
    installProgress.value = 0;
    installPhase.value = 'download';
    let stopListening = () => {};
    try {
      stopListening = followHostProgress(gameId);
      const grant = await http.downloadGrant();
      const result = await env.host.installFromStore(gameId, grant.apiBase, grant.token);
      await program.refreshOperatorData();
      await refreshStore();
      installPhase.value = '';
      toast(`Игра установлена: ${result.game_id}`);
      log(`Игра установлена из магазина: ${result.game_id} v${result.package_version}`);
    } catch (error) {
      installPhase.value = '';
      installProgress.value = 0;
      toast(`Не удалось установить игру: ${messageOf(error)}`);
      log(`Ошибка установки: ${messageOf(error)}`);
    } finally {
      stopListening();
      installingGameId.value = null;
    }
  }

  /** Asks the host to stop the store download under way; it then fails as cancelled. */
  async function cancelStoreInstall(): Promise<void> {
    if (installPhase.value !== 'download') return;
    await env.host.cancelStoreInstall().catch((error: unknown) => log(`Ошибка отмены установки: ${messageOf(error)}`));
  }

  return {
    serverConnected: http !== null,
    catalogGames,
    isAuthed,
    authEmail,
    authPassword,
    authError,
    storeMsg,
    storeSearch,
    storeCategory,
    selectedStoreGameId,
    installProgress,
    installPhase,
    installingGameId,
    userMenuOpen,
    authMode,
    regName,
    userName,
    userEmail,
    busy,
    chatAuthRequired,
    storeCategories: categories,
    filteredCatalogGames,
    selectedStoreGame,
    installLabel,
    siteBaseUrl,
    catalogGame,
    storePrice,
    storeRating,
    selectStoreGame,
    openAuthFromChat,
    toggleUserMenu,
    closeUserMenu,
    doAuthSubmit,
    storeNote,
    refreshStore,
    doLogout,
    installFromStore,
    cancelStoreInstall,
  };
});
