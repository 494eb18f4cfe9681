// Prints, for each line of a corpus file (one JSON string per line), what a browser address
// becomes under Node's own WHATWG URL parser, following the same steps as the host: trim the
// Unicode White_Space characters, put "https://" in front of a text without "://", parse, and
// admit http and https only. One JSON object per line: {"href"}, {"scheme"}, {"invalid"} or {"empty"}.
import { readFileSync } from 'node:fs';

const space = '\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';
const trim = new RegExp(`^[${space}]+|[${space}]+$`, 'gu');

for (const line of readFileSync(process.argv[2], 'utf8').split('\n')) {
  if (line === '') continue;
  let text = JSON.parse(line).replace(trim, '');
  let result;
  if (text === '') {
    result = { empty: true };
  } else {
    if (!text.includes('://')) text = `https://${text}`;
    try {
      const url = new URL(text);
      const scheme = url.protocol.slice(0, -1);
      result = scheme === 'http' || scheme === 'https' ? { href: url.href } : { scheme };
    } catch {
      result = { invalid: true };
    }
  }
  console.log(JSON.stringify(result));
}
