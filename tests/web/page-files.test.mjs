// The page's files as a phone gets them, served by the real vr360-server over HTTPS
// (tests/web/https-site.mjs), the browser build made ready by scripts/stage-web-app.sh:
//   - the CJK font: the page ships only a subset of it (the glyphs of the app's own texts), so a
//     catalogue title with characters outside the subset makes the app fetch the whole font, and
//     the title is drawn again with them once it has arrived;
//   - the large files go by names with their content's hash, which browsers keep for a year; the
//     page, its worker and manifest keep their names and are revalidated; a new build's files
//     replace the old ones in the service worker's store.
// VR360_WEB_DIR is the built page (build-web/web), VR360_BUILD_DIR the native build with the
// server (build).
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {after, before, test} from 'node:test';

import puppeteer from 'puppeteer-core';

import {HttpsSite} from './https-site.mjs';
import {decodePng, pixelAt} from './png.mjs';
import {ConsoleLog} from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kSource = path.join(here, '..', '..');
const kPageDir = path.resolve(process.env.VR360_WEB_DIR || path.join(kSource, 'build-web', 'web'));
const kBuildDir = path.resolve(process.env.VR360_BUILD_DIR || path.join(kSource, 'build'));
const kAppKey = 'FontsKey0123456789abcdefghijklmn';
// Generous: SwiftShader on a loaded two-core machine.
const kSeconds = 120;
// None of these is in the app's texts, so none is in the subset.
const kCjkTitle = '漢字の森';
// At 1280x720 in the hand-held view: the first card's part under its thumbnail, where the title
// is drawn, and how many bright pixels its four glyphs make at the least (about 200 when drawn).
const kTitleBox = {left: 535, top: 368, right: 745, bottom: 455};
const kTitleInk = 60;

let scratch;
let web;
let site;
let url;
let browser;

function stage() {
  const staged = spawnSync('bash', [path.join(kSource, 'scripts', 'stage-web-app.sh'), web],
                           {encoding: 'utf8', env: {...process.env, BUILD_DIR: kBuildDir, VR360_WEB_COMPRESS: 'OFF'}});
  assert.equal(staged.status, 0, staged.stderr + staged.stdout);
}

// Opens the page with the app's script `lines` (written into the served folder).
async function openWithScript(page, name, lines) {
  fs.writeFileSync(path.join(web, name), lines.join('\n') + '\n');
  await page.goto(url + '?script=' + name + '&args=' + encodeURIComponent('--backend ' + url + ' --app-key ' + kAppKey));
}

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vr360-fonts-'));
  fs.chmodSync(scratch, 0o755);
  web = path.join(scratch, 'app');
  fs.cpSync(kPageDir, web, {recursive: true});
  stage();
  const catalogue = path.join(scratch, 'site');
  fs.mkdirSync(catalogue);
  fs.writeFileSync(path.join(catalogue, 'catalogue.json'), JSON.stringify({channels: [
    {channel_id: '1', title: kCjkTitle, disp_order: '1', contents: []}]}));
  site = new HttpsSite({buildDir: kBuildDir, scratch});
  url = await site.start({catalogue, webApp: web, appKey: kAppKey});
  browser = await site.launchBrowser(puppeteer, {protocolTimeout: kSeconds * 1000});
});

after(async () => {
  await browser?.close();
  await site?.stop();
  if (scratch) fs.rmSync(scratch, {recursive: true, force: true});
});

test('a catalogue title outside the subset fetches the whole CJK font and is drawn with it', async () => {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 720});
  const log = new ConsoleLog(page);
  const fontRequests = [];
  page.on('request', (request) => {
    if (/\/fonts\/wqy-microhei[^/]*\.ttc$/.test(new URL(request.url()).pathname)) fontRequests.push(request.url());
  });
  const lines = ['until scene Menu 60', 'click OffVRTgl', 'click StartBtn', 'until scene ChannelList 60', 'until ListItem 60',
                 `expect text ListItem[0]/ListItemBackgroundGradation/Title ${kCjkTitle}`, 'wait 3600'];
  await openWithScript(page, 'fonts-journey.txt', lines);
  // At the Menu the page has asked for no more than the subset in its data.
  await log.waitFor((line) => line.startsWith('script: line 2:'), kSeconds, 'the Menu');
  assert.deepEqual(fontRequests, [], 'the whole font was fetched before any text needed it');
  await log.waitFor((line) => line.startsWith('script: line 7:'), kSeconds, 'the list with the title');

  // The card below the thumbnail holds only the title (found on the frame at this size): bright
  // text pixels there are its glyphs, drawn once the whole font is in.
  const ink = async () => {
    const png = decodePng(await page.screenshot({type: 'png'}));
    let count = 0;
    for (let y = kTitleBox.top; y < kTitleBox.bottom; ++y) {
      for (let x = kTitleBox.left; x < kTitleBox.right; ++x) {
        if (pixelAt(png, x, y).every((value) => value > 150)) ++count;
      }
    }
    return count;
  };
  let seen = 0;
  const start = Date.now();
  while ((seen = await ink()) < kTitleInk && Date.now() - start < kSeconds * 1000) {
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  assert.ok(seen >= kTitleInk, `the title's glyphs are not drawn (${seen} text pixels); the page printed:\n` +
            log.lines.slice(-20).join('\n'));
  assert.equal(fontRequests.length, 1, fontRequests.join(', '));
  assert.equal(await page.evaluate(() => Module.vr360CjkFont), 2);
  await page.close();
});

const kHashed = /\.[0-9a-f]{12}\.[a-z]+$/;
const kLarge = ['vr360.js', 'vr360.worker.js', 'vr360.wasm', 'vr360.data'];
const stemOf = (name) => name.replace(/\.[0-9a-f]{12}(\.[a-z]+)$/, '$1');

test('the large files go by their content\'s names, kept for a year; a new build\'s replace the old', async () => {
  // A page run to its Menu; resolves with the paths of its own origin that it asked for, each
  // with the reply's Cache-Control.
  const load = async () => {
    const page = await browser.newPage();
    await page.setViewport({width: 640, height: 360});
    const log = new ConsoleLog(page);
    const replies = new Map();
    page.on('response', (reply) => {
      const address = new URL(reply.url());
      if (address.origin === new URL(url).origin) replies.set(address.pathname, reply.headers()['cache-control'] || '');
    });
    await openWithScript(page, 'files.txt', ['until scene Menu 60', 'frames 3']);
    const end = await log.waitFor((line) => line.startsWith('vr360: exit '), kSeconds, '"vr360: exit N"');
    assert.equal(end, 'vr360: exit 0', log.lines.join('\n'));
    return {page, replies};
  };
  const {page, replies} = await load();
  const asked = [...replies.keys()].map((name) => name.slice(1));
  for (const name of kLarge) {
    const byContent = asked.filter((seen) => kHashed.test(seen) && stemOf(seen) === name);
    assert.equal(byContent.length, 1, `${name} by its content's name: ${asked.join(', ')}`);
    assert.ok(!asked.includes(name), `${name} asked for by the build's name`);
    assert.match(replies.get('/' + byContent[0]), /max-age=31536000/);
    assert.match(replies.get('/' + byContent[0]), /immutable/);
  }
  assert.equal(replies.get('/'), 'no-cache');
  for (const name of ['sw.js', 'manifest.webmanifest']) {
    const reply = await page.evaluate(async (name) => (await fetch(name, {cache: 'no-store'})).headers.get('cache-control'), name);
    assert.equal(reply, 'no-cache', name);
  }
  await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    return registration.active.state;
  });

  // A new build of the worker script: staged again, the page loads it by its new name, and the
  // service worker keeps that one copy of it only.
  const before = asked.find((seen) => stemOf(seen) === 'vr360.worker.js');
  fs.appendFileSync(path.join(web, 'vr360.worker.js'), '\n// a new build\n');
  stage();
  assert.ok(!fs.existsSync(path.join(web, before)), 'the earlier build\'s copy is left in the folder');
  await page.close();
  const again = await load();
  const after = [...again.replies.keys()].map((name) => name.slice(1)).find((seen) => stemOf(seen) === 'vr360.worker.js');
  assert.ok(after && after !== before && kHashed.test(after), `the new worker script: ${after} (was ${before})`);
  assert.ok(await again.page.evaluate(() => !!navigator.serviceWorker.controller), 'the second load has its service worker');
  const stored = await again.page.evaluate(async () => {
    const cache = await caches.open('vr360-shell-v1');
    return (await cache.keys()).map((request) => new URL(request.url).pathname.slice(1));
  });
  assert.deepEqual(stored.filter((name) => stemOf(name) === 'vr360.worker.js'), [after], stored.join(', '));
  await again.page.close();
});
