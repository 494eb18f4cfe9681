/** The console's small icons: one filled path each on a 16 × 16 grid, drawn in the text colour. */
export const iconPaths = {
  show: 'M2 1h12v14H2zM3.5 2.5v11h9v-11zM5 4.5h6V6H5zm0 3h5V9H5zm0 3h3.5V12H5z',
  games: 'M4 4h8a4 4 0 0 1 0 8l-1.5-1.5h-5L4 12a4 4 0 0 1 0-8zm0 2v1.25H2.75v1.5H4V10h1.5V8.75h1.25v-1.5H5.5V6zm7 .5a1 1 0 1 0 0 2 1 1 0 0 0 0-2z',
  play: 'M4 2.5v11l9.5-5.5z',
  pause: 'M3.5 2.5h3v11h-3zm6 0h3v11h-3z',
  prev: 'M2.5 2.5h2v11h-2zm11 0v11L5 8z',
  next: 'M2.5 2.5v11L11 8zm9 0h2v11h-2z',
  repeat: 'M8 2.5a5.5 5.5 0 0 1 5.2 3.7l1.3-.8V9.5h-4.1l1.3-1A3.5 3.5 0 1 0 11.5 10l1.8.8A5.5 5.5 0 1 1 8 2.5z',
  stop: 'M3 3h10v10H3z',
  splash: 'M1.5 3h13v10h-13zM3 4.5v7h10v-7zm1.5 1.5h7v1.5h-7zm1 3h5V10.5h-5z',
  black: 'M1.5 3h13v10h-13zM3 4.5v7h10v-7z',
  mute: 'M2 6h2.5L8 3v10L4.5 10H2zm8.2-.3L11.5 7l1.3-1.3 1 1L12.5 8l1.3 1.3-1 1L11.5 9l-1.3 1.3-1-1L10.5 8 9.2 6.7z',
  check: 'M2.5 8.5l1.4-1.4 2.6 2.6 5.6-5.6 1.4 1.4-7 7z',
  gamepad: 'M4 4h8a4 4 0 0 1 0 8l-1.5-1.5h-5L4 12a4 4 0 0 1 0-8zm0 2v1.25H2.75v1.5H4V10h1.5V8.75h1.25v-1.5H5.5V6zm7 .5a1 1 0 1 0 0 2 1 1 0 0 0 0-2z',
  store: 'M2 2h12l1 4a2 2 0 0 1-3.5 1.3A2 2 0 0 1 8 7.3a2 2 0 0 1-3.5 0A2 2 0 0 1 1 6zm1 6.5h10V14H9.5v-3.5h-3V14H3z',
  player: 'M8 2a6 6 0 0 1 6 6v5h-3.5V9H12V8a4 4 0 0 0-8 0v1h1.5v4H2V8a6 6 0 0 1 6-6z',
  log: 'M2.5 1.5h11v13h-11zM4 3v10h8V3zm1.5 1.5h5V6h-5zm0 2.75h5v1.5h-5zm0 2.75h5v1.5h-5z',
  panel: 'M2 3h12v2H2zm0 4h12v2H2zm0 4h8v2H2z',
  window: 'M1.5 2h13v9.5h-13zM3 3.5v6.5h10V3.5zm1 1h6V6H4zm0 2.5h4v1.5H4zM5 12.5h6V14H5z',
  shuffle: 'M1.5 4h3l6 7h2V9.5L15 12l-2.5 2.5V13h-3l-6-7h-2zm0 6.5h2.5l1.5-1.7 1.2 1.4L5 12.5H1.5zm7.5-4.8L10.5 4h2V1.5L15 4l-2.5 2.5V5.5h-1.3L10.2 6.8z',
  volume: 'M2 6h2.5L8 3v10L4.5 10H2zm8-1.2a4 4 0 0 1 0 6.4l-1-1.2a2.5 2.5 0 0 0 0-4z',
  music: 'M6 3l8-1.5v9a2 2 0 1 1-1.5-1.9V4.3L7.5 5.2V12a2 2 0 1 1-1.5-1.9z',
  chat: 'M2 2.5h12v8.5H7l-3.5 3v-3H2z',
  vis: 'M2 9h2v5H2zm3-4h2v9H5zm3 2h2v7H8zm3-5h2v12h-2z',
  browser: 'M8 1.5a6.5 6.5 0 1 1 0 13 6.5 6.5 0 0 1 0-13zM3.1 7.25h2.4a10 10 0 0 1 1.3-4.1 5 5 0 0 0-3.7 4.1zm0 1.5a5 5 0 0 0 3.7 4.1 10 10 0 0 1-1.3-4.1zm3.9 0a8.6 8.6 0 0 0 1 3.8 8.6 8.6 0 0 0 1-3.8zm2 0h-2 2zm-2-1.5h2A8.6 8.6 0 0 0 8 3.45a8.6 8.6 0 0 0-1 3.8zm3.5 0h2.4a5 5 0 0 0-3.7-4.1 10 10 0 0 1 1.3 4.1zm2.4 1.5h-2.4a10 10 0 0 1-1.3 4.1 5 5 0 0 0 3.7-4.1z',
} as const;

export type IconName = keyof typeof iconPaths;
