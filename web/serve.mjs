// A static file server for the built page, on 127.0.0.1 only: used by
// scripts/web, and by the browser tests, which start it on a free port.
//   node web/serve.mjs FOLDER [PORT]     serves until stopped (PORT 8000 by default)
// serve-handler answers the requests (a malformed or escaping path gets 400, a
// missing file 404, ranges, content types, ETags and 304 for a file the
// browser has) and compression gzips what is worth it (the program's .wasm and
// .js too). Only regular files whose real path lies inside the folder are served: a
// link out of it, a device or a FIFO is not found.
import { createReadStream, realpathSync } from 'node:fs';
import { lstat, realpath } from 'node:fs/promises';
import { createServer } from 'node:http';
import { sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import compression from 'compression';
import serveHandler from 'serve-handler';

const settings = (folder) => ({
  public: folder,
  cleanUrls: false,
  rewrites: [{ source: '/', destination: '/index.html' }],
  directoryListing: false,
  symlinks: false,
  // Kept by the browser but asked for again on each load: a new build shows
  // at once, an unchanged file costs a 304 (its ETag is a hash of its bytes).
  etag: true,
  headers: [{ source: '**', headers: [{ key: 'Cache-Control', value: 'no-cache' }] }],
});

const notFound = () => Object.assign(new Error('not a file of the served folder'), { code: 'ENOENT' });

// What serve-handler asks of the file system, confined to `root` (a real path).
function confinedFiles(root, response) {
  const inside = (path) => path === root || path.startsWith(root + sep);
  return {
    async lstat(path) {
      let real;
      try {
        real = await realpath(path);
      } catch {
        throw notFound();
      }
      const stats = await lstat(path);
      if (!inside(real) || !(stats.isFile() || stats.isDirectory() || stats.isSymbolicLink())) {
        throw notFound();
      }
      return stats;
    },
    sendError(path, reply, acceptsJSON, current, handlers, config, { statusCode, message }) {
      reply.writeHead(statusCode, { 'Content-Type': 'text/plain; charset=utf-8' }).end(`${message}\n`);
    },
    createReadStream(path, options) {
      const stream = createReadStream(path, options);
      stream.on('error', () => response.destroy());
      return stream;
    },
  };
}

// Serves the files of `folder` at http://127.0.0.1:port/ (0: a free port).
// Resolves to {server, url}.
export function serveFolder(folder, port = 0) {
  const root = realpathSync(folder);
  const compress = compression();
  const server = createServer((request, response) => {
    compress(request, response, () => {
      serveHandler(request, response, settings(root), confinedFiles(root, response)).catch(() => {
        if (!response.headersSent) response.writeHead(500);
        response.end();
      });
    });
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
  let served;
  try {
    served = serveFolder(folder, port);
  } catch (error) {
    console.error(`serve: ${error.message}`);
    process.exit(1);
  }
  served.then(({ url }) => {
    console.log(`The modeller's page is at ${url} (Ctrl+C stops the server).`);
  }, (error) => {
    console.error(`serve: ${error.message}`);
    process.exit(1);
  });
}
