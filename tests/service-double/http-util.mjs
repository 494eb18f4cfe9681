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
