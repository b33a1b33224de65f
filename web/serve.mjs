// Serves a folder over HTTP with the types a WebAssembly page needs, sending the precompressed copies
// `make web` writes; no packages required.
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
  '.json': 'application/json', '.css': 'text/css', '.webmanifest': 'application/manifest+json',
};

// The encodings the client takes, from its Accept-Encoding ("gzip, deflate, br;q=0.5"); q=0 refuses one.
function accepted(header = '') {
  const names = new Set();
  for (const part of header.split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    if (!params.some((p) => /^\s*q=0(\.0*)?\s*$/.test(p))) names.add(name.trim());
  }
  return names;
}

function sizeOf(file) {
  try { const s = statSync(file); return s.isFile() ? s : null; } catch { return null; }
}

// Files that `make web` precompressed (a .br and a .gz beside them) go out in the best encoding the
// client takes, with the compressed length. None of the build's names carry a hash, so every file
// is revalidated (no-cache) against its ETag and a file that has not changed costs a 304; the
// service worker keeps the page playable without the server at all.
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
    const stat = file.startsWith(root + sep) ? sizeOf(file) : null;
    if (!stat) { response.writeHead(404).end('not found'); return; }
    const takes = accepted(request.headers['accept-encoding']);
    const variants = [['br', '.br'], ['gzip', '.gz']].filter(([, ending]) => sizeOf(file + ending));
    const chosen = variants.find(([name]) => takes.has(name));
    const sent = chosen ? file + chosen[1] : file;
    const sentStat = chosen ? sizeOf(sent) : stat;
    const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${chosen ? '-' + chosen[0] : ''}"`;
    const headers = { 'Content-Type': types[extname(file)] || 'application/octet-stream',
                      'Cache-Control': 'no-cache', ETag: etag, 'Last-Modified': stat.mtime.toUTCString() };
    if (variants.length) headers.Vary = 'Accept-Encoding';
    if (request.headers['if-none-match'] === etag) { response.writeHead(304, headers).end(); return; }
    if (chosen) headers['Content-Encoding'] = chosen[0];
    headers['Content-Length'] = sentStat.size;
    response.writeHead(200, headers);
    if (request.method === 'HEAD') { response.end(); return; }
    createReadStream(sent).pipe(response);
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
    // Browsers keep an offline copy and offer the home screen only on HTTPS or localhost.
    console.log(`It plays there; to keep it offline on the home screen, connect the phone by USB, run ` +
      `adb reverse tcp:${server.address().port} tcp:${server.address().port} and open http://localhost:${server.address().port}/`);
  }
}
