import { computed } from 'vue';
import { imageGuard } from '../../../core/media/image-guard';
import type { Block } from '../../../core/show/model';
import { splashBackground } from '../../../stage/layer-style';
import type { InstalledGameEntry, MediaEntry } from '../../stores/program';
import { useMediaAddress } from '../show/use-media-address';

export interface BuilderPreviewProps {
  draft: Block | null;
  mediaItems: readonly MediaEntry[];
  availableGames: readonly InstalledGameEntry[];
  mediaPathById: Record<string, string>;
}

/** What the preview pane shows of the draft: captions, the video's and the splash image's addresses. */
export function useBuilderPreview(props: BuilderPreviewProps) {
  // Ids come from program files: only the map's own entries count, never what its prototype holds.
  const knownPath = (id: unknown) =>
    typeof id === 'string' && Object.hasOwn(props.mediaPathById, id) ? props.mediaPathById[id] : undefined;
  const pathOf = (id: unknown) => (typeof id === 'string' && id ? (knownPath(id) ?? id) : '');
  const titleOf = (id: unknown) =>
    props.mediaItems.find((item) => item.id === id)?.title ?? (typeof id === 'string' && id ? id : 'Файл не выбран');

  const videoId = computed(() => {
    const draft = props.draft;
    if (draft?.type === 'video') return draft.mediaId;
    if (draft?.type === 'av') return draft.videoId;
    return '';
  });
  const imagePath = computed(() => {
    const draft = props.draft;
    return draft?.type === 'splash' ? (knownPath(draft.imageId) ?? '') : '';
  });
  // A picture is given an address only once its header allows drawing it; until then, or never, the colour shows.
  const images = imageGuard();
  const picture = computed(() => (imagePath.value ? images.verdictOf(imagePath.value) : null));
  const drawable = computed(() => picture.value?.state === 'drawable');
  const videoAddress = useMediaAddress(() => pathOf(videoId.value));
  const imageAddress = useMediaAddress(() => (drawable.value ? imagePath.value : ''));

  const splashStyle = computed(() => {
    const draft = props.draft;
    if (draft?.type !== 'splash') return {};
    return splashBackground(draft.color, drawable.value ? imageAddress.value : null);
  });
  const pictureRefusal = computed(() => (picture.value?.state === 'refused' ? picture.value.message : null));

  const caption = computed(() => {
    const draft = props.draft;
    switch (draft?.type) {
      case 'video':
        return titleOf(draft.mediaId);
      case 'music':
        return titleOf(draft.mediaId);
      case 'av':
        return `${titleOf(draft.audioId)} · видеофон`;
      case 'game':
        return (
          props.availableGames.find((game) => game.gameId === draft.gameId)?.title ??
          (draft.gameId || 'Игра не выбрана')
        );
      case 'chat':
        return `Сессия #${draft.chatSessionId || '—'} · нужен интернет`;
      case 'pause':
        return draft.label || 'Пауза';
      default:
        return '';
    }
  });

  return { videoId, videoAddress, splashStyle, pictureRefusal, caption };
}
