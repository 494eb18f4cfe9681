import type { MediaItem } from '../../../core/media/media-types';
import { useEnvStore } from '../../stores/env';
import { useMediaInProgramStore } from '../../stores/media-use';
import { useProgramStore } from '../../stores/program';

/** The console's answers to the library: its own media list and the stage follow every change. */
export function useMediaLibraryTab() {
  const { repos } = useEnvStore().get();
  const program = useProgramStore();
  const mediaUse = useMediaInProgramStore();
  return {
    repo: repos.media,
    refresh: () => void program.refreshOperatorData().catch(() => {}),
    use: (item: MediaItem) => mediaUse.openUseMedia(item),
  };
}
