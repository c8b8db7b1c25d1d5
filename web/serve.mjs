// Serves a folder (build-web/site) on 127.0.0.1 and prints its address.
//   node web/serve.mjs FOLDER [PORT]     PORT 0 or none: any free port; a
//                                        port in use: the next free one after it
// Only files inside the folder are served, with the types a browser needs
// (application/wasm lets it compile the program while it downloads).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.bmp': 'image/bmp',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

function answer(response, status, text) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
  response.end(text + '\n');
}

export function serve(folder, port = 0) {
  const root = fs.realpathSync(folder);
  const server = http.createServer((request, response) => {
    let file;
    try {
      const { pathname } = new URL(request.url, 'http://127.0.0.1');
      file = path.join(root, decodeURIComponent(pathname));
      if (pathname.endsWith('/')) file = path.join(file, 'index.html');
      file = fs.realpathSync(file);
    } catch {
      file = null;
    }
    const inside = file !== null && (file === root || file.startsWith(root + path.sep));
    let stat = null;
    try {
      if (inside) stat = fs.statSync(file);
    } catch {
      stat = null;
    }
    if (!stat || !stat.isFile() || !['GET', 'HEAD'].includes(request.method)) {
      answer(response, 404, 'not found');
      return;
    }
    // Opened before anything is answered, so that a file that cannot be read
    // gets an answer that says so, and the server goes on.
    fs.open(file, 'r', (error, fd) => {
      if (error) {
        const forbidden = ['EACCES', 'EPERM'].includes(error.code);
        answer(response, forbidden ? 403 : 500, forbidden ? 'forbidden' : 'cannot read');
        return;
      }
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
      });
      if (request.method === 'HEAD') {
        fs.close(fd, () => {});
        response.end();
        return;
      }
      const stream = fs.createReadStream(null, { fd });
      // A read that fails halfway (the headers are gone) can only cut the answer short.
      stream.on('error', () => response.destroy());
      stream.pipe(response);
    });
  });
  server.on('clientError', (error, socket) => socket.destroy());
  const listen = (at, tries) => new Promise((resolve, reject) => {
    server.once('error', (error) => {
      if (error.code === 'EADDRINUSE' && at !== 0 && tries > 1 && at < 65535) {
        resolve(listen(at + 1, tries - 1));
      } else {
        reject(error);
      }
    });
    server.listen(at, '127.0.0.1', () => resolve(server));
  });
  return listen(port, 20);
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [folder, port] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: node serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  try {
    const server = await serve(folder, Number(port || 0));
    console.log(`The show is at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops serving)`);
  } catch (error) {
    console.error(`cannot serve on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  }
}
