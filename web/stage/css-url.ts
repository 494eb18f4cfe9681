/**
 * An address as a CSS `url("…")`: quoted and escaped, so a file name with parentheses, quotes or
 * a backslash still names the file instead of breaking the declaration.
 */
export function cssUrl(address: string): string {
  const escaped = address
    .replace(/[\\"]/g, (c) => `\\${c}`)
    .replace(/[\n\r\f]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `);
  return `url("${escaped}")`;
}
