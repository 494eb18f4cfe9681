// Small HTTP helpers shared by the doubles.

const MAX_BODY = 1024 * 1024;

/**
 * The request body as a record, refused past 1 MiB: JSON, or a form (stock push clients send their
 * channel authorisation as one); an empty body is an empty record.
 */
export function readJsonBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY) {
        reject(new Error('body too large'));
        req.destroy();
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => {
      const text = Buffer.concat(chunks).toString('utf8');
      try {
        const form = /^application\/x-www-form-urlencoded/.test(req.headers['content-type'] ?? '');
        resolve(text === '' ? {} : form ? Object.fromEntries(new URLSearchParams(text)) : JSON.parse(text));
      } catch (error) {
        reject(error);
      }
    });
    req.on('error', reject);
  });
}

export function sendJson(res, status, value, headers = {}) {
  res.writeHead(status, { ...headers, 'Content-Type': 'application/json; charset=utf-8' });
  res.end(JSON.stringify(value));
}

/**
 * Sends the JSON answer `bytes` at a time, one step every `everyMs` ms, until it is whole or the
 * client goes away; the record it gives back follows how far it got.
 */
export function dripJson(res, status, value, headers, { bytes, everyMs }) {
  const body = Buffer.from(JSON.stringify(value));
  const record = { sent: 0, size: body.length, ended: null };
  // A client that gave up before the route answered has already closed the connection.
  if (res.destroyed || res.socket?.destroyed) {
    record.ended = 'dropped';
    return record;
  }
  res.writeHead(status, { ...headers, 'Content-Type': 'application/json; charset=utf-8' });
  res.flushHeaders();
  const timer = setInterval(() => {
    res.write(body.subarray(record.sent, record.sent + bytes));
    record.sent = Math.min(body.length, record.sent + bytes);
    if (record.sent < body.length) return;
    clearInterval(timer);
    record.ended = 'whole';
    res.end();
  }, everyMs);
  res.on('close', () => {
    clearInterval(timer);
    record.ended ??= 'dropped';
  });
  return record;
}
