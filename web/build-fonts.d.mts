import type { Plugin } from 'vite';
export declare function dejavuFonts(): Plugin;
