import type { Plugin } from 'vite';
export declare const FONT_SOURCES: Record<string, string>;
export declare function dejavuFonts(): Plugin;
