// Debian's Chromium driven by playwright-core: no browser download, no background networking.
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const distDir =
  process.env.TARVELO_WEB_DIST ?? fileURLToPath(new URL('../../../build/web-dist', import.meta.url));

export async function launchBrowser() {
  if (!existsSync(distDir)) throw new Error(`no web build at ${distDir}: run the host build first`);
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
}
