// What the browser tests share: a loopback server for the page (with the headers that its
// threads need), headless Chromium (Debian's, WebGL 2 on SwiftShader) through puppeteer-core,
// the console lines the page prints, and pixels of screenshots.
//
// The server serves the built page's folder (build-web/web) and, under /test/, a folder of the
// test's own (its scripts). It listens on 127.0.0.1 on a port the system picks.
import {once} from 'node:events';
import {createReadStream, promises as fs} from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
};

// Serves `pageDir` at / and `testDir` at /test/; resolves to {url, close}.
export async function servePage(pageDir, testDir) {
  const server = http.createServer(async (request, response) => {
    const address = new URL(request.url, 'http://localhost');
    let root = pageDir;
    let name = decodeURIComponent(address.pathname);
    if (name.startsWith('/test/')) {
      root = testDir;
      name = name.slice('/test'.length);
    }
    if (name === '/') name = '/index.html';
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const stat = await fs.stat(file);
      response.writeHead(200, {
        'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
        'Content-Length': stat.size,
        // Threads need SharedArrayBuffer, which only a cross-origin isolated page has.
        'Cross-Origin-Opener-Policy': 'same-origin',
        'Cross-Origin-Embedder-Policy': 'require-corp',
        'Cache-Control': 'no-cache',
      });
      createReadStream(file).pipe(response);
    } catch {
      response.writeHead(404).end();
    }
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Debian's Chromium, headless, drawing WebGL with SwiftShader; puppeteer-core downloads no
// browser of its own.
export async function launchBrowser() {
  return puppeteer.launch({
    executablePath: process.env.VR360_CHROMIUM || '/usr/bin/chromium',
    headless: true,  // the new headless mode (--headless=new)
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      '--mute-audio', '--autoplay-policy=no-user-gesture-required'],
  });
}

// The page's console lines as they come, and waiting for one.
export class ConsoleLog {
  constructor(page) {
    this.lines = [];
    this.waiters = [];
    page.on('console', (message) => this.add(message.text()));
    page.on('pageerror', (error) => this.add('pageerror: ' + error.message));
  }

  add(line) {
    this.lines.push(line);
    this.waiters = this.waiters.filter((waiter) => !waiter(line));
  }

  // Resolves with the first line (seen already or to come) that `test` accepts; rejects after
  // `seconds` with the lines so far.
  waitFor(test, seconds, what) {
    const seen = this.lines.find(test);
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no console line ${what} within ${seconds} s; ` +
        `the page printed:\n${this.lines.join('\n')}`)), seconds * 1000);
      this.waiters.push((line) => {
        if (!test(line)) return false;
        clearTimeout(timer);
        resolve(line);
        return true;
      });
    });
  }
}

// The RGB pixels of a PNG screenshot at the given points, decoded by the browser itself (a
// blank page's 2D canvas), so the tests need no image library.
export async function pixelsOf(browser, png, points) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async (data, points) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + data;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return points.map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)));
    }, Buffer.from(png).toString('base64'), points);
  } finally {
    await page.close();
  }
}
