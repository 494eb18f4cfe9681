import { computed } from 'vue';
import type { ExportKind } from '../export/export-names';
import { useChatExportStore } from './chat-export-store';
import { useChatModerationStore } from './chat-moderation-store';
import { countText, NOUNS } from '../../core/plural';

export interface ExportCard {
  kind: ExportKind;
  icon: string;
  heading: string;
  text: string;
  facts: string[];
  label: string;
  disabled: boolean;
  emptyHint: string | null;
}

interface CardCounts {
  approved: number;
  photos: number;
  messages: number;
  running: '' | ExportKind;
  /** The chat has older messages than the panel holds, published ones among them perhaps. */
  more?: boolean;
}

/** The three export cards as the counts of the selected chat make them. */
export function exportCards({ approved, photos, messages, running, more = false }: CardCounts): ExportCard[] {
  const busy = running !== '';
  const nothingToPrint = approved === 0 && !more;
  return [
    {
      kind: 'pdf',
      icon: 'PDF',
      heading: 'Переписка в PDF',
      text: 'Все опубликованные сообщения с именами, датами и временем. Отметки о фото — сами фотографии лежат в архиве ниже.',
      facts: [countText(approved, NOUNS.message), `${photos} фото в архиве`],
      label: running === 'pdf' ? 'Собираем PDF…' : 'Скачать PDF',
      disabled: busy || nothingToPrint,
      emptyHint: nothingToPrint ? 'Появится после первых одобренных сообщений.' : null,
    },
    {
      kind: 'zip',
      icon: 'ZIP',
      heading: 'Фотографии в архиве',
      text: 'Оригиналы всех фото из чата одним ZIP-архивом. Внутри — папка «Фото» и памятка.',
      facts: [`${photos} фото`, 'без сжатия'],
      label: running === 'zip' ? 'Упаковываем…' : 'Скачать фото (ZIP)',
      disabled: busy || photos === 0,
      emptyHint: photos === 0 ? 'Пока нет фотографий от гостей.' : null,
    },
    {
      kind: 'csv',
      icon: 'CSV',
      heading: 'Таблица для Excel',
      text: 'Все сообщения со статусами в CSV. Пригодится для статистики или если нужен полный лог.',
      facts: ['формат CSV', 'UTF-8'],
      label: running === 'csv' ? 'Готовим…' : 'Скачать CSV',
      disabled: busy || messages === 0,
      emptyHint: null,
    },
  ];
}

export function useExportTab() {
  const store = useChatExportStore();
  const moderation = useChatModerationStore();
  return {
    store,
    cards: computed(() =>
      exportCards({
        approved: moderation.approved.length,
        photos: moderation.photoCount,
        messages: moderation.messages.length,
        running: store.exportRunning,
        more: moderation.more,
      }),
    ),
  };
}
