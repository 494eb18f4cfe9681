import { commandCaller, isDesktopHost, type CommandFunction } from '../../core/host/host-commands';
import { bytesToBase64 } from './base64';

export interface SaveExportOptions {
  isDesktop?: () => boolean;
  invoke?: CommandFunction;
  document?: Document;
  /** How long the download's object address is kept for the browser to read it. */
  revokeAfterMs?: number;
}

export interface ExportFile {
  data: Blob;
  fileName: string;
  filterName: string;
  filterExt: string;
}

const REVOKE_AFTER_MS = 2000;

function offerDownload({ data, fileName }: ExportFile, doc: Document, revokeAfterMs: number): boolean {
  const address = URL.createObjectURL(data);
  const link = doc.createElement('a');
  link.href = address;
  link.download = fileName;
  link.rel = 'noopener noreferrer';
  doc.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), revokeAfterMs);
  return true;
}

/**
 * Saves an export: inside the desktop host through its save dialog (true when saved, false when
 * the operator cancelled), in a plain browser as a download.
 */
export async function saveExportFile(file: ExportFile, options: SaveExportOptions = {}): Promise<boolean> {
  if (!(options.isDesktop ?? isDesktopHost)())
    return offerDownload(file, options.document ?? document, options.revokeAfterMs ?? REVOKE_AFTER_MS);
  const call = commandCaller(options.invoke, 'Сохранение файла доступно только в desktop-приложении');
  const dataB64 = bytesToBase64(new Uint8Array(await file.data.arrayBuffer()));
  const saved = await call<string | null>('save_export_file', {
    filename: file.fileName,
    dataB64,
    filterName: file.filterName,
    filterExt: file.filterExt,
  });
  return typeof saved === 'string' && saved !== '';
}
