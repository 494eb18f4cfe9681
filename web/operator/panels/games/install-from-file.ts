import { useEnvStore } from '../../stores/env';
import { useLogStore } from '../../stores/log';
import { useProgramStore } from '../../stores/program';

/** A package file picked in the host's dialog and installed. */
export async function installFromFile(): Promise<void> {
  const env = useEnvStore().get();
  const program = useProgramStore();
  const { log } = useLogStore();
  const message = (error: unknown) => (error instanceof Error ? error.message : String(error));
  if (!env.isDesktop) {
    program.lastError = 'Установка .tvpk доступна только в desktop-приложении';
    log(program.lastError);
    return;
  }
  try {
    const result = await env.host.pickAndInstallTvpk();
    if (!result) {
      log('Установка отменена');
      return;
    }
    log(`Установлена игра: ${result.game_id} v${result.package_version}`);
    await program.refreshOperatorData();
  } catch (error) {
    program.lastError = message(error);
    log(`Ошибка установки: ${program.lastError}`);
  }
}
