/** A file path the host answered: POSIX absolute, or a drive letter and a colon. */
export function isAbsolutePath(path: string): boolean {
  return path.startsWith('/') || /^[A-Za-z]:/.test(path);
}

export const MEDIA_SCHEME = 'media://';
