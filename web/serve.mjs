// A static file server for the built page, on 127.0.0.1 only: used by
// scripts/web, and by the browser tests, which start it on a free port.
//   node web/serve.mjs FOLDER [PORT]     serves until stopped (PORT 8000 by default)
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
};

// Serves the files of `folder` at http://127.0.0.1:port/ (0: a free port).
// `override(path, bytes)` may replace a file's bytes as served (the tests use
// it to serve a page with a deliberate fault). Resolves to {server, url}.
export function serveFolder(folder, port = 0, override = null) {
  const root = normalize(folder);
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = normalize(join(root, path.endsWith('/') ? `${path}index.html` : path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      let bytes = await readFile(file);
      if (override !== null) bytes = override(path, bytes);
      response.writeHead(200, {
        'Content-Type': types[extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(bytes);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [folder, portText = '8000'] = process.argv.slice(2);
  const port = Number(portText);
  if (!folder || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node web/serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  serveFolder(folder, port).then(({ url }) => {
    console.log(`The modeller's page is at ${url} (Ctrl+C stops the server).`);
  }, (error) => {
    console.error(`serve: ${error.message}`);
    process.exit(1);
  });
}
