// Tiny media files made with ffmpeg for the stage tests, and the pages the tests serve beside the app.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

function ffmpeg(args, out) {
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args, out]);
  return readFileSync(out);
}

/** An 8 s H.264 + AAC clip, a 4 s tone, a still picture and a file that is no video at all. */
export function makeMediaFixtures() {
  const dir = mkdtempSync(join(tmpdir(), 'tarvelo-stage-'));
  const clip = ffmpeg(
    [
      '-f',
      'lavfi',
      '-i',
      'testsrc2=size=320x180:rate=25:duration=8',
      '-f',
      'lavfi',
      '-i',
      'sine=frequency=440:duration=8',
      '-c:v',
      'libx264',
      '-preset',
      'ultrafast',
      '-pix_fmt',
      'yuv420p',
      '-crf',
      '40',
      '-c:a',
      'aac',
      '-b:a',
      '32k',
      '-shortest',
      '-movflags',
      '+faststart',
    ],
    join(dir, 'clip.mp4'),
  );
  const tone = ffmpeg(
    ['-f', 'lavfi', '-i', 'sine=frequency=330:duration=4', '-c:a', 'libmp3lame', '-b:a', '32k'],
    join(dir, 'tone.mp3'),
  );
  const picture = ffmpeg(
    ['-f', 'lavfi', '-i', 'testsrc=size=160x90:duration=1', '-frames:v', '1'],
    join(dir, 'hall.png'),
  );
  writeFileSync(join(dir, 'broken.mp4'), 'this is not a video');
  return {
    '/media/clip.mp4': { type: 'video/mp4', body: clip },
    '/media/tone.mp3': { type: 'audio/mpeg', body: tone },
    '/media/зал (1).png': { type: 'image/png', body: picture },
    '/media/broken.mp4': { type: 'video/mp4', body: readFileSync(join(dir, 'broken.mp4')) },
  };
}

/** Speaks the stage bridge of web mode from a second tab, recording what the stage sends. */
export const HARNESS_PAGE = `<!doctype html><meta charset="utf-8"><title>harness</title><script>
  const channel = new BroadcastChannel('tarvelo:stage');
  window.received = [];
  channel.onmessage = (e) => window.received.push(e.data);
  window.send = (command, payload) => channel.postMessage({ command, payload });
</script>`;

/** A game screen that answers the frame protocol and keeps what it was sent across its own reloads. */
export const GAME_PAGE = `<!doctype html><meta charset="utf-8"><title>game</title>
<style>html,body{margin:0;height:100%;background:#123;color:#fff;font:700 72px sans-serif;display:flex;align-items:center;justify-content:center}</style>
<body>Викторина<script>
  const got = () => JSON.parse(sessionStorage.getItem('got') || '[]');
  window.received = got;
  window.addEventListener('message', (e) => {
    if (e.source !== parent) return;
    sessionStorage.setItem('got', JSON.stringify([...got(), e.data]));
    parent.postMessage({ type: 'ack', requestId: e.data.requestId, payload: { ok: true } }, '*');
  });
  window.report = (message) => parent.postMessage(message, '*');
</script></body>`;
