// Serves a folder over HTTP with the types a WebAssembly page needs; no packages required.
//   node web/serve.mjs [FOLDER] [--host ADDRESS] [--port N]
// The test imports serve() and closes the server when it is done.
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { networkInterfaces } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
  '.json': 'application/json', '.css': 'text/css',
};

export function serve(folder, { host = '127.0.0.1', port = 0 } = {}) {
  const root = resolve(folder);
  const server = createServer((request, response) => {
    let path;
    try { path = decodeURIComponent(new URL(request.url, 'http://x').pathname); } catch {
      response.writeHead(400).end('bad address');
      return;
    }
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    // Nothing outside the folder, however the path is spelt (a sibling folder shares its prefix).
    const inside = file.startsWith(root + sep);
    let size = -1;
    try { if (inside && statSync(file).isFile()) size = statSync(file).size; } catch { size = -1; }
    if (size < 0) { response.writeHead(404).end('not found'); return; }
    // Always the latest build: a phone reloading after `make web` must not run a cached old one.
    response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream',
                              'Content-Length': size, 'Cache-Control': 'no-cache' });
    createReadStream(file).pipe(response);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => done(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const argv = process.argv.slice(2);
  const option = (name, fallback) => { const i = argv.indexOf(name); return i >= 0 ? argv.splice(i, 2)[1] : fallback; };
  const host = option('--host', '0.0.0.0');
  const port = Number(option('--port', '8080'));
  const folder = argv[0] || 'build/web';
  const server = await serve(folder, { host, port });
  console.log(`Serving ${resolve(folder)} on http://${host === '0.0.0.0' ? 'localhost' : host}:${server.address().port}/`);
  if (host === '0.0.0.0') {
    const addresses = Object.values(networkInterfaces()).flat().filter((a) => a.family === 'IPv4' && !a.internal);
    for (const a of addresses) console.log(`A phone on the same network opens http://${a.address}:${server.address().port}/`);
  }
}
