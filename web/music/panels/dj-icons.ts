/** The DJ panel's own glyphs, each one filled path on a 24 × 24 grid in the text colour. */
export const djIconPaths = {
  dj: 'M12 3a9 9 0 1 1 0 18 9 9 0 0 1 0-18zm0 2a7 7 0 1 0 0 14 7 7 0 0 0 0-14zm0 4a3 3 0 1 1 0 6 3 3 0 0 1 0-6zm0 2a1 1 0 1 0 0 2 1 1 0 0 0 0-2z',
  library: 'M4 4h3v16H4zm5 0h3v16H9zm5.2.6 2.9-.8 4.1 15.5-2.9.8z',
  queue: 'M3 5h14v2H3zm0 5h14v2H3zm0 5h9v2H3zm12 0 6 3-6 3z',
  history:
    'M13 3a9 9 0 1 1-8.5 12h2.2A7 7 0 1 0 6 9.2L8 11H2V5l2.1 2.1A9 9 0 0 1 13 3zm-1 4h2v5.4l3.6 2.1-1 1.7L12 13.6z',
  playlist: 'M3 5h12v2H3zm0 4h12v2H3zm0 4h8v2H3zm14-4h4v2h-2v7.5a2.5 2.5 0 1 1-2-2.45z',
  note: 'M9 4l11-2v12.5a3 3 0 1 1-2-2.83V6.4l-7 1.27V17.5a3 3 0 1 1-2-2.83z',
  plus: 'M11 4h2v7h7v2h-7v7h-2v-7H4v-2h7z',
  search:
    'M10.5 3a7.5 7.5 0 0 1 5.96 12.05l4.25 4.24-1.42 1.42-4.24-4.25A7.5 7.5 0 1 1 10.5 3zm0 2a5.5 5.5 0 1 0 0 11 5.5 5.5 0 0 0 0-11z',
  close: 'M6.4 5 12 10.6 17.6 5 19 6.4 13.4 12l5.6 5.6-1.4 1.4-5.6-5.6L6.4 19 5 17.6l5.6-5.6L5 6.4z',
  trash: 'M9 3h6l1 2h4v2H4V5h4zM6 9h12l-1 12H7zm3 2v8h2v-8zm4 0v8h2v-8z',
  play: 'M7 4.5v15l12.5-7.5z',
  pause: 'M6 4h4v16H6zm8 0h4v16h-4z',
  prev: 'M5 5h2.5v14H5zm14 0v14L8.5 12z',
  next: 'M5 5v14l10.5-7zm11.5 0H19v14h-2.5z',
  shuffle:
    'M3 6h4l8 10h3v-2.5l4 3.5-4 3.5V18h-4L6 8H3zm0 10h3l2-2.5 1.3 1.6L7 18H3zm12-8h3V5.5L22 9l-4 3.5V10h-3l-1.7 2.1L12 10.5z',
  repeat: 'M7 6h10V3l4 4-4 4V8H7v4H5V8a2 2 0 0 1 2-2zm10 12H7v3l-4-4 4-4v3h10v-4h2v4a2 2 0 0 1-2 2z',
  repeatOne: 'M7 6h10V3l4 4-4 4V8H7v4H5V8a2 2 0 0 1 2-2zm10 12H7v3l-4-4 4-4v3h10v-4h2v4a2 2 0 0 1-2 2zM11 9.5h2v5h-2z',
  volume:
    'M3 9h4l5-4v14l-5-4H3zm12.5-1.8a6 6 0 0 1 0 9.6l-1.2-1.6a4 4 0 0 0 0-6.4zm2.6-3.2a10 10 0 0 1 0 16l-1.2-1.6a8 8 0 0 0 0-12.8z',
  mute: 'M3 9h4l5-4v14l-5-4H3zm12.3.1 1.4-1.4 2.3 2.3 2.3-2.3 1.4 1.4-2.3 2.3 2.3 2.3-1.4 1.4-2.3-2.3-2.3 2.3-1.4-1.4 2.3-2.3z',
  eq: 'M5 3h2v6h2v2H3V9h2zm0 10h2v8H5zm6-10h2v10h2v2H9v-2h2zm0 14h2v4h-2zm6-14h2v2h2v2h-6V5h2zm0 6h2v12h-2z',
  speed:
    'M12 4a10 10 0 0 1 10 10 9.9 9.9 0 0 1-1.5 5.2H3.5A9.9 9.9 0 0 1 2 14 10 10 0 0 1 12 4zm0 2a8 8 0 0 0-7.8 11.2h15.6A8 8 0 0 0 12 6zm4.2 2.4 1.4 1.4-4.3 4.3a1.8 1.8 0 1 1-1.4-1.4z',
  crossfade: 'M2 18 10 6h2L4 18zm20 0-8-12h-2l8 12zM7 18l5-7.5 5 7.5h-2.4L12 14.1 9.4 18z',
  more: 'M12 4.5a2 2 0 1 1 0 4 2 2 0 0 1 0-4zm0 5.5a2 2 0 1 1 0 4 2 2 0 0 1 0-4zm0 5.5a2 2 0 1 1 0 4 2 2 0 0 1 0-4z',
  keyboard:
    'M2 6h20v12H2zm2 2v8h16V8zm1 1h2v2H5zm3 0h2v2H8zm3 0h2v2h-2zm3 0h2v2h-2zm3 0h2v2h-2zM5 12h2v2H5zm12 0h2v2h-2zm-9 1h8v2H8z',
  edit: 'M15.3 3.3a1.5 1.5 0 0 1 2.1 0l3.3 3.3a1.5 1.5 0 0 1 0 2.1L9 20.4H3.6V15zM5.6 15.8v2.6h2.6l9.4-9.4-2.6-2.6z',
  check: 'M4 12.5 5.4 11l4.1 4.1L18.6 6 20 7.4 9.5 18z',
} as const;

export type DjIconName = keyof typeof djIconPaths;
