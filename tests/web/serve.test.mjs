// The page's file server (web/serve.mjs) on a small folder of its own: what it
// serves, what it refuses, and that it goes on answering after a hostile
// request. Needs neither the built page nor chromium.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { execFileSync } from 'node:child_process';
import { gunzipSync } from 'node:zlib';

import { serveFolder } from '../../web/serve.mjs';

// A request line sent as it is (no client tidies the path), on its own
// connection; resolves to the status code of the answer, or 0 when the server
// closed the connection without one.
function rawStatus(port, target) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1', () => {
      socket.write(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
    });
    let answer = '';
    socket.setEncoding('latin1');
    socket.on('data', (chunk) => { answer += chunk; });
    socket.on('end', () => {
      const match = /^HTTP\/1\.1 (\d{3})/.exec(answer);
      resolve(match ? Number(match[1]) : 0);
    });
    socket.on('error', reject);
    socket.setTimeout(5000, () => socket.destroy(new Error(`no answer to ${target}`)));
  });
}

// A GET of `path`: resolves to {status, headers, body} (body as sent, not decoded).
function get(port, path, headers = {}) {
  return new Promise((resolve, reject) => {
    const request = httpRequest({ host: '127.0.0.1', port, path, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve(
        { status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    request.on('error', reject);
    request.setTimeout(5000, () => request.destroy(new Error(`no answer to ${path}`)));
    request.end();
  });
}

describe('page file server', () => {
  let folder;
  let server;
  let port;
  const script = `// the page\n${'const key = 1;\n'.repeat(200)}`;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'ffd-serve-'));
    const page = join(folder, 'page');
    mkdirSync(page);
    writeFileSync(join(page, 'index.html'), '<!doctype html><title>page</title>\n');
    writeFileSync(join(page, 'page.js'), script);
    writeFileSync(join(page, 'ffd-modeler.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
    writeFileSync(join(folder, 'secret.txt'), 'outside the served folder\n');
    symlinkSync('/etc/passwd', join(page, 'passwd'));
    symlinkSync('../secret.txt', join(page, 'secret.txt'));
    symlinkSync('/etc', join(page, 'etc'));
    symlinkSync('..', join(page, 'up'));
    symlinkSync('page.js', join(page, 'inner.js'));
    execFileSync('mkfifo', [join(page, 'fifo')]);
    ({ server } = await serveFolder(page, 0));
    port = server.address().port;
  });

  after(async () => {
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
    rmSync(folder, { recursive: true, force: true });
  });

  test('serves the files of the folder with their types', async () => {
    const cases = [
      ['/', /^text\/html; charset=utf-8$/, '<!doctype html><title>page</title>\n'],
      ['/index.html', /^text\/html; charset=utf-8$/, '<!doctype html><title>page</title>\n'],
      ['/page.js', /^(text|application)\/javascript; charset=utf-8$/, script],
    ];
    for (const [path, type, text] of cases) {
      const answer = await get(port, path);
      assert.equal(answer.status, 200, path);
      assert.match(answer.headers['content-type'], type, path);
      assert.equal(answer.headers['cache-control'], 'no-cache', path);
      assert.equal(answer.body.toString('utf8'), text, path);
    }
    const wasm = await get(port, '/ffd-modeler.wasm');
    assert.equal(wasm.status, 200);
    assert.equal(wasm.headers['content-type'], 'application/wasm');
    assert.deepEqual([...wasm.body], [0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]);
  });

  test('gzips text for a browser that accepts it', async () => {
    const answer = await get(port, '/page.js', { 'Accept-Encoding': 'gzip' });
    assert.equal(answer.status, 200);
    assert.equal(answer.headers['content-encoding'], 'gzip');
    assert.ok(answer.body.length < script.length / 4, `${answer.body.length} bytes sent`);
    assert.equal(gunzipSync(answer.body).toString('utf8'), script);
  });

  test('the program goes gzipped, and a browser revalidates: 304 while unchanged, a new build at once', async () => {
    const program = Buffer.concat([Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]), Buffer.alloc(4096, 7)]);
    writeFileSync(join(folder, 'page', 'program.wasm'), program);
    const wasm = await get(port, '/program.wasm', { 'Accept-Encoding': 'gzip' });
    assert.equal(wasm.headers['content-type'], 'application/wasm');
    assert.equal(wasm.headers['content-encoding'], 'gzip');
    assert.ok(gunzipSync(wasm.body).equals(program));
    const first = await get(port, '/page.js', { 'Accept-Encoding': 'gzip' });
    const tag = first.headers.etag;
    assert.match(tag || '', /^"[0-9a-f]+"$/);
    const again = await get(port, '/page.js', { 'Accept-Encoding': 'gzip', 'If-None-Match': tag });
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);
    // A new build: the same request gets the new bytes.
    const rebuilt = `${script}// rebuilt\n`;
    writeFileSync(join(folder, 'page', 'page.js'), rebuilt);
    const fresh = await get(port, '/page.js', { 'If-None-Match': tag });
    assert.equal(fresh.status, 200);
    assert.equal(fresh.body.toString('utf8'), rebuilt);
    assert.notEqual(fresh.headers.etag, tag);
    writeFileSync(join(folder, 'page', 'page.js'), script);
  });

  test('malformed and escaping requests get 400 and the server goes on', async () => {
    const cases = ['/%', '/%E0%A4%A', '/%zz', '/page.js%', '/..%2fsecret.txt', '/%2e%2e/secret.txt',
      '/..%2f..%2f..%2fetc%2fpasswd', '/../secret.txt', '/../../../etc/passwd'];
    for (const target of cases) {
      assert.equal(await rawStatus(port, target), 400, target);
      const page = await get(port, '/page.js');
      assert.equal(page.status, 200, `the server still answers after ${target}`);
    }
  });

  test('links out of the folder, links and FIFOs are not found', async () => {
    for (const path of ['/passwd', '/secret.txt', '/etc/passwd', '/etc/hostname', '/up/secret.txt',
      '/inner.js', '/fifo', '/nothing.js']) {
      const answer = await get(port, path);
      assert.equal(answer.status, 404, path);
      assert.doesNotMatch(answer.body.toString('latin1'), /root:|outside the served folder/, path);
    }
    assert.equal((await get(port, '/page.js')).status, 200, 'the server still answers');
  });
});
