// The browser build's storage in headless Chromium, through the real vr360-server over HTTPS
// (tests/web/https-site.mjs) with the demo catalogue and a channel of one slideshow larger than
// the page's initial wasm memory: a slideshow installed through the app's own script driver is
// still installed after a reload; a storage quota that fills during an install ends in the
// download alert with nothing installed; the large slideshow installs with its bytes in the
// origin-private file system and shows; and with the server stopped the page starts from its
// service worker and the installed slideshow plays.
// VR360_WEB_DIR is the built page (build-web/web), VR360_BUILD_DIR the native build (its
// vr360-server and the page's staged parts).
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';

import puppeteer from 'puppeteer-core';

import {HttpsSite} from './https-site.mjs';
import {ConsoleLog, pixelsOf} from './support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kPageDir = path.resolve(process.env.VR360_WEB_DIR || path.join(here, '..', '..', 'build-web', 'web'));
const kBuildDir = path.resolve(process.env.VR360_BUILD_DIR || path.join(here, '..', '..', 'build'));
const kAppKey = 'StorageKey0123456789abcdefghijkl';
// Generous: SwiftShader on a loaded two-core machine.
const kSeconds = 180;
const kWidth = 640;
const kHeight = 360;

const kCard = (index, part) => `ListItem[${index}]/ListItemBackgroundGradation/${part}`;
// From the Menu to a channel's contents: the large slideshow's channel comes first, then the
// demo's, "Start here" the second.
const toContents = (channel) => ['until scene Menu 60', 'click OffVRTgl', 'click StartBtn', 'until scene ChannelList 60',
  'until ListItem 60', `tap ${kCard(channel, 'Thumbnail')}`, 'until scene ContentList 60', 'until ListItem 60'];
const kToContents = [...toContents(1), `expect text ${kCard(1, 'Title')} Coastal morning`];
// The large slideshow: the demo's five photos and a file of random bytes that makes the package
// larger than the page's initial wasm memory (cmake/Vr360WebPage.cmake: 128 MiB).
const kLargeExtraBytes = 136 * 1024 * 1024;
const kLargeId = '901';
// The slideshow's first photo, held for the screenshot (taken when the wait starts), then the end.
const kShowPhoto = ['until scene SlideshowPlayer 120', 'photo 60', 'wait 10', 'quit'];

let scratch;
let site;
let browser;
let url;
let web;

// A copy of the browser build made ready to serve, as scripts/stage-web-app.sh makes it.
function stageApp() {
  const dir = path.join(scratch, 'app');
  fs.cpSync(kPageDir, dir, {recursive: true});
  const staged = spawnSync('bash', [path.join(here, '..', '..', 'scripts', 'stage-web-app.sh'), dir],
                           {encoding: 'utf8', env: {...process.env, BUILD_DIR: kBuildDir, VR360_WEB_COMPRESS: 'OFF'}});
  if (staged.status !== 0) throw new Error('stage-web-app.sh failed: ' + staged.stderr + staged.stdout);
  return dir;
}

function run(program, args, options = {}) {
  const done = spawnSync(program, args, {encoding: 'utf8', ...options});
  if (done.status !== 0) throw new Error(program + ' ' + args.join(' ') + ' failed: ' + done.stderr + done.stdout);
}

// The demo catalogue, with a first channel that holds the large slideshow.
function makeCatalogue() {
  const dir = path.join(scratch, 'catalogue');
  run(path.join(kBuildDir, 'server', 'vr360-server'), ['demo-content', dir, '--small']);
  const work = path.join(scratch, 'large');
  fs.mkdirSync(work);
  run('unzip', ['-q', path.join(dir, 'packages', 'coastal-morning.zip'), '-d', work]);
  fs.renameSync(path.join(work, 'coastal-morning'), path.join(work, 'large-slideshow'));
  const extra = fs.openSync(path.join(work, 'large-slideshow', 'extra.bin'), 'w');
  for (let written = 0; written < kLargeExtraBytes; written += 8 * 1024 * 1024) fs.writeSync(extra, crypto.randomBytes(8 * 1024 * 1024));
  fs.closeSync(extra);
  const zip = path.join(dir, 'packages', 'large-slideshow.zip');
  run('zip', ['-q', '-0', '-r', zip, 'large-slideshow'], {cwd: work});
  fs.rmSync(work, {recursive: true, force: true});
  const file = path.join(dir, 'catalogue.json');
  const catalogue = JSON.parse(fs.readFileSync(file, 'utf8'));
  const model = catalogue.channels[0].contents[1];
  catalogue.channels.unshift({...catalogue.channels[0], channel_id: '9', title: 'Large', disp_order: '0',
    contents: [{...model, channel_id: '9', content_id: kLargeId, title: 'Large slideshow', disp_order: '1',
                download_url: 'packages/large-slideshow.zip', file_size: String(fs.statSync(zip).size)}]});
  fs.writeFileSync(file, JSON.stringify(catalogue, null, 2));
  return dir;
}

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vr360-storage-'));
  fs.chmodSync(scratch, 0o755);
  web = stageApp();
  site = new HttpsSite({buildDir: kBuildDir, scratch});
  url = await site.start({catalogue: makeCatalogue(), webApp: web, appKey: kAppKey});
  browser = await site.launchBrowser(puppeteer, {args: ['--mute-audio', '--autoplay-policy=no-user-gesture-required'],
                                                 protocolTimeout: kSeconds * 1000});
});

after(async () => {
  await browser?.close();
  await site?.stop();
  if (scratch) fs.rmSync(scratch, {recursive: true, force: true});
});

// The page's address that runs `name` (a script in the served folder) against the catalogue.
function scriptUrl(name) {
  return url + '?script=' + name + '&args=' + encodeURIComponent('--backend ' + url + ' --app-key ' + kAppKey);
}

// Runs a script in `page`: resolves once it has ended, with its exit code, the console, and
// screenshots taken when the lines `shotsAt` (line numbers from 1) start: `shot` of the last,
// `shots` of all.
async function runScript(page, name, lines, shotsAt = []) {
  fs.writeFileSync(path.join(web, name), lines.join('\n') + '\n');
  const log = new ConsoleLog(page);
  const shots = {};
  const isEnd = (line) => line.startsWith('vr360: exit ');
  const taken = [].concat(shotsAt).map((number) => {
    const start = `script: line ${number}: `;
    return log.waitFor((line) => isEnd(line) || line.startsWith(start), kSeconds * 2, '"' + start + '"')
      .then(async (line) => { if (!isEnd(line)) shots[number] = await page.screenshot(); });
  });
  await page.goto(scriptUrl(name), {waitUntil: 'load', timeout: kSeconds * 1000});
  const end = await log.waitFor(isEnd, kSeconds * 2, '"vr360: exit N"');
  await Promise.all(taken);
  const last = [].concat(shotsAt).at(-1);
  return {code: Number(end.slice('vr360: exit '.length)), log, shot: shots[last] ?? null, shots};
}

// The last line's number of `lines` that is `text`.
const lineOf = (lines, text) => lines.lastIndexOf(text) + 1;

// The page's storage is filled and has finished its syncs (a reload during one keeps the state before it).
async function settled(page) {
  await page.waitForFunction(() => window.vr360Storage && vr360Storage.isReady() && !vr360Storage.isSyncing(),
                             {timeout: kSeconds * 1000});
}

// When the installed content's record in the page's data directory was written (its mtime), or null.
function installedAt(page, contentId) {
  return page.evaluate((dir) => {
    try {
      return FS.stat(dir).mtime.getTime();
    } catch (error) {
      return null;
    }
  }, '/data/Downlords/' + contentId + '/.vr360-record.json');
}

// Points across the middle of the view (clear of the player's bar at the bottom).
const kPoints = [];
for (let y = 60; y <= 220; y += 40) for (let x = 80; x <= 560; x += 80) kPoints.push([x, y]);

async function photoPixels(shot) {
  assert.ok(shot, 'no screenshot of the photo');
  return pixelsOf(browser, shot, kPoints);
}

// A photo, not a black or a one-colour frame: bright enough and with several colours.
function assertPhoto(pixels, what) {
  const colours = new Set(pixels.map((pixel) => pixel.map((value) => value >> 4).join(',')));
  const mean = pixels.flat().reduce((sum, value) => sum + value, 0) / (pixels.length * 3);
  assert.ok(colours.size >= 4 && mean > 30, `${what}: no photo on the screen (${colours.size} colours, mean ${mean})`);
}

function meanDifference(a, b) {
  let sum = 0;
  a.forEach((pixel, i) => pixel.forEach((value, c) => { sum += Math.abs(value - b[i][c]); }));
  return sum / (a.length * 3);
}

let firstPhoto;

test('a slideshow installed through the app is still installed after a reload', async () => {
  const page = await browser.newPage();
  await page.setViewport({width: kWidth, height: kHeight});
  const lines = [...kToContents, `tap ${kCard(1, 'ContentDLButton')}`, ...kShowPhoto];
  const install = await runScript(page, 'install.txt', lines, lineOf(lines, 'wait 10'));
  assert.equal(install.code, 0, install.log.lines.join('\n'));
  const installed = await installedAt(page, '102');
  assert.ok(installed, 'no record of Downlords/102 in the data directory');
  firstPhoto = await photoPixels(install.shot);
  assertPhoto(firstPhoto, 'installed');
  await settled(page);

  // A new start of the page: the content is listed installed and plays without a download.
  const againLines = [...kToContents, `expect exists ${kCard(1, 'DeleteButton')}`, `tap ${kCard(1, 'ContentDLButton')}`,
    ...kShowPhoto];
  const again = await runScript(page, 'installed.txt', againLines, lineOf(againLines, 'wait 10'));
  assert.equal(again.code, 0, again.log.lines.join('\n'));
  assert.equal(await installedAt(page, '102'), installed, 'installed again after the reload');
  const pixels = await photoPixels(again.shot);
  assertPhoto(pixels, 'after the reload');
  assert.ok(meanDifference(pixels, firstPhoto) < 12, 'after the reload, another picture than the installed photo');
  await page.close();
});

// What the page keeps: the files under the data directory (path -> size), the stubs among them
// (path -> the name of their bytes in OPFS), and the names and sizes of the files in OPFS.
function storedState(page) {
  return page.evaluate(async () => {
    await vr360Storage.sweepFiles();
    const files = {};
    const stubs = {};
    const walk = (dir) => {
      for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const at = dir + '/' + name;
        let info;
        try {
          info = FS.lstat(at);
        } catch (error) {
          continue;  // gone since the listing (an atomic write's temporary)
        }
        if (FS.isDir(info.mode)) {
          walk(at);
          continue;
        }
        files[at] = info.size;
        const text = info.size < 100 ? FS.readFile(at, {encoding: 'utf8'}) : '';
        if (text.startsWith('vr360-stored-file 1\n')) stubs[at] = text.split('\n')[1];
      }
    };
    walk('/data');
    const opfs = {};
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('vr360-files', {create: true});
    for await (const [name, handle] of folder.entries()) opfs[name] = (await handle.getFile()).size;
    return {files, stubs, opfs};
  });
}

test('a storage quota that fills during an install ends in the download alert with nothing installed', async () => {
  const page = await browser.newPage();
  await page.setViewport({width: kWidth, height: kHeight});
  await page.goto(url, {waitUntil: 'load', timeout: kSeconds * 1000});
  await settled(page);
  const before = await storedState(page);
  // Room for a little more than the app keeps now, less than the tour's package (87 kB).
  const origin = new URL(url).origin;
  const session = await page.createCDPSession();
  const {usage} = await page.evaluate(() => navigator.storage.estimate());
  await session.send('Storage.overrideQuotaForOrigin', {origin, quotaSize: usage + 40 * 1024});
  try {
    const lines = [...kToContents, `expect text ${kCard(2, 'Title')} Old town walking tour`,
      `tap ${kCard(2, 'ContentDLButton')}`, 'until AlertObject/DownloadAlert 120',
      'expect text AlertObject/DownloadAlert/AlertText This content could not be downloaded.', 'wait 5',
      'tap AlertObject/DownloadAlert/CloseButton', 'expect missing AlertObject/DownloadAlert',
      `expect missing ${kCard(2, 'DeleteButton')}`, 'quit'];
    const tapped = lineOf(lines, `tap ${kCard(2, 'ContentDLButton')}`);
    const run = await runScript(page, 'quota.txt', lines, [tapped, lineOf(lines, 'wait 5')]);
    assert.equal(run.code, 0, run.log.lines.join('\n'));
    // The alert's plate over the list: the middle of the view changed.
    const middle = [[320, 150], [320, 180], [280, 180], [360, 180], [320, 210]];
    const list = await pixelsOf(browser, run.shots[tapped], middle);
    const alert = await pixelsOf(browser, run.shot, middle);
    assert.ok(meanDifference(list, alert) > 15, `no alert drawn over the list: ${JSON.stringify({list, alert})}`);
  } finally {
    await session.send('Storage.overrideQuotaForOrigin', {origin});
  }
  await settled(page);
  const after = await storedState(page);
  const left = Object.keys(after.files).filter((file) => file.startsWith('/data/Downlords/') &&
    !file.startsWith('/data/Downlords/102/'));
  assert.deepEqual(left, [], 'files of the failed install are left');
  assert.deepEqual(after.stubs, before.stubs);
  assert.deepEqual(Object.keys(after.opfs).sort(), Object.values(after.stubs).sort(), 'stored bytes no stub names');
  await page.close();
});

test('a reload during an install leaves nothing installed and no stored bytes', async () => {
  const page = await browser.newPage();
  await page.setViewport({width: kWidth, height: kHeight});
  const lines = [...toContents(0), `tap ${kCard(0, 'ContentDLButton')}`, 'until scene SlideshowPlayer 600', 'quit'];
  fs.writeFileSync(path.join(web, 'cut.txt'), lines.join('\n') + '\n');
  await page.goto(scriptUrl('cut.txt'), {waitUntil: 'load', timeout: kSeconds * 1000});
  // The large package is being written into its staging directory...
  await page.waitForFunction(() => {
    try {
      const dir = '/data/Downlords';
      return FS.readdir(dir).some((name) => name.startsWith('.staging-') &&
                                             FS.readdir(dir + '/' + name).some((file) => file.endsWith('.zip')));
    } catch (error) {
      return false;
    }
  }, {timeout: kSeconds * 1000, polling: 20});
  // ...when a save (a settings change would do) keeps the half install, and the page reloads.
  const cut = await page.evaluate(() => new Promise((resolve) => {
    vr360Storage.persist('test');
    const wait = () => (vr360Storage.isSyncing() ? setTimeout(wait, 5) : resolve(FS.readdir('/data/Downlords')));
    wait();
  }));
  assert.ok(cut.some((name) => name.startsWith('.staging-')) && !cut.includes(kLargeId), 'not saved mid-install: ' + cut);
  const lines2 = [...toContents(0), 'wait 2', `expect missing ${kCard(0, 'DeleteButton')}`, 'quit'];
  const again = await runScript(page, 'after-cut.txt', lines2);
  assert.equal(again.code, 0, again.log.lines.join('\n'));
  await settled(page);
  const state = await storedState(page);
  const left = Object.keys(state.files).filter((file) => file.includes('/.staging-') || file.startsWith(`/data/Downlords/${kLargeId}/`));
  assert.deepEqual(left, [], 'the cut install left files');
  assert.deepEqual(Object.keys(state.opfs).sort(), Object.values(state.stubs).sort(), 'stored bytes no stub names');
  await page.close();
});

test('a slideshow larger than the page\'s initial memory installs with its bytes outside it and shows', async () => {
  const page = await browser.newPage();
  await page.setViewport({width: kWidth, height: kHeight});
  const lines = [...toContents(0), `expect text ${kCard(0, 'Title')} Large slideshow`, `tap ${kCard(0, 'ContentDLButton')}`,
    'until scene SlideshowPlayer 600', 'photo 120', 'wait 10', 'quit'];
  const run = await runScript(page, 'large.txt', lines, lineOf(lines, 'wait 10'));
  assert.equal(run.code, 0, run.log.lines.join('\n'));
  const shown = await photoPixels(run.shot);
  assertPhoto(shown, 'the large slideshow');
  assert.ok(meanDifference(shown, firstPhoto) < 12, 'another picture than the slideshow\'s first photo');
  await settled(page);

  // In the data directory a stub names each file's bytes; the bytes are in OPFS.
  const state = await storedState(page);
  const dir = `/data/Downlords/${kLargeId}/large-slideshow/`;
  const extra = dir + 'extra.bin';
  assert.ok(state.stubs[extra], 'the large file is no stub: ' + JSON.stringify(Object.keys(state.files)));
  assert.equal(state.opfs[state.stubs[extra]], kLargeExtraBytes);
  assert.ok(state.stubs[dir + 'coastal-1.jpg'] && state.stubs[dir + 'Slideshow.json'], 'photos and manifest are no stubs');
  const kept = Object.values(state.files).reduce((sum, size) => sum + size, 0);
  assert.ok(kept < 1024 * 1024, `the data directory holds ${kept} bytes`);
  // What a <video> element is given for an installed file: a URL of its stored bytes.
  const fetched = await page.evaluate(async (file) => {
    const address = await vr360Web.storedFileUrl(file);
    const missing = await vr360Web.storedFileUrl('/data/settings.json');
    return {size: address ? (await (await fetch(address)).blob()).size : -1, missing};
  }, extra);
  assert.deepEqual(fetched, {size: kLargeExtraBytes, missing: null});
  await page.close();
});

test('with the server stopped, the page starts from its service worker and the installed slideshow plays', async () => {
  assert.ok(firstPhoto, 'the install test did not run');
  const page = await browser.newPage();
  await page.setViewport({width: kWidth, height: kHeight});
  // The service worker keeps what it answered online: the page, and the script to run offline.
  const lines = [...kToContents, `expect exists ${kCard(1, 'DeleteButton')}`, `tap ${kCard(1, 'ContentDLButton')}`,
    ...kShowPhoto];
  fs.writeFileSync(path.join(web, 'offline.txt'), lines.join('\n') + '\n');
  await page.goto(url, {waitUntil: 'load', timeout: kSeconds * 1000});
  await page.waitForFunction(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return !!(registration && registration.active && registration.active.state === 'activated' &&
              navigator.serviceWorker.controller);
  }, {timeout: kSeconds * 1000});
  await page.evaluate(async (name) => { await fetch(name, {cache: 'no-store'}); }, 'offline.txt');
  await site.stop();

  const offline = await runScript(page, 'offline.txt', lines, lineOf(lines, 'wait 10'));
  assert.equal(offline.code, 0, offline.log.lines.join('\n'));
  assert.equal(await page.evaluate(() => !!navigator.serviceWorker.controller && self.crossOriginIsolated), true);
  const pixels = await photoPixels(offline.shot);
  assertPhoto(pixels, 'offline');
  assert.ok(meanDifference(pixels, firstPhoto) < 12, 'offline, another picture than the installed photo');
  await page.close();
});
