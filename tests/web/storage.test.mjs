// The browser build's storage in headless Chromium, through the real vr360-server over HTTPS
// (tests/web/https-site.mjs) with the demo catalogue: a slideshow installed through the app's
// own script driver is still installed after a reload, and with the server stopped the page
// starts from its service worker and the installed slideshow plays.
// VR360_WEB_DIR is the built page (build-web/web), VR360_BUILD_DIR the native build (its
// vr360-server and the page's staged parts).
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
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
// From the Menu to the "Start here" channel's contents (the demo's first channel).
const kToContents = ['until scene Menu 60', 'click OffVRTgl', 'click StartBtn', 'until scene ChannelList 60',
  'until ListItem 60', `tap ${kCard(0, 'Thumbnail')}`, 'until scene ContentList 60', 'until ListItem 60',
  `expect text ${kCard(1, 'Title')} Coastal morning`];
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

function makeCatalogue() {
  const dir = path.join(scratch, 'catalogue');
  const made = spawnSync(path.join(kBuildDir, 'server', 'vr360-server'), ['demo-content', dir, '--small'], {encoding: 'utf8'});
  if (made.status !== 0) throw new Error('demo-content failed: ' + made.stderr);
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

// Runs a script in `page`: resolves once it has ended, with its exit code, the console, and a
// screenshot taken when the line starting with `shotAt` starts (if given).
async function runScript(page, name, lines, shotAt) {
  fs.writeFileSync(path.join(web, name), lines.join('\n') + '\n');
  const log = new ConsoleLog(page);
  let shot = null;
  const isEnd = (line) => line.startsWith('vr360: exit ');
  const shotTaken = shotAt ? log.waitFor((line) => isEnd(line) || (line.startsWith('script: line ') && line.endsWith(': ' + shotAt)),
                                         kSeconds, '"' + shotAt + '"')
    .then(async (line) => { if (!isEnd(line)) shot = await page.screenshot(); }) : Promise.resolve();
  await page.goto(scriptUrl(name), {waitUntil: 'load', timeout: kSeconds * 1000});
  const end = await log.waitFor(isEnd, kSeconds, '"vr360: exit N"');
  await shotTaken;
  return {code: Number(end.slice('vr360: exit '.length)), log, shot};
}

// The page's storage has finished its syncs (a reload during one keeps the state before it).
async function settled(page) {
  await page.waitForFunction(() => window.vr360Storage && !vr360Storage.isSyncing(), {timeout: kSeconds * 1000});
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
  const install = await runScript(page, 'install.txt', [...kToContents, `tap ${kCard(1, 'ContentDLButton')}`, ...kShowPhoto],
                                  'wait 10');
  assert.equal(install.code, 0, install.log.lines.join('\n'));
  const installed = await installedAt(page, '102');
  assert.ok(installed, 'no record of Downlords/102 in the data directory');
  firstPhoto = await photoPixels(install.shot);
  assertPhoto(firstPhoto, 'installed');
  await settled(page);

  // A new start of the page: the content is listed installed and plays without a download.
  const again = await runScript(page, 'installed.txt',
                                [...kToContents, `expect exists ${kCard(1, 'DeleteButton')}`,
                                 `tap ${kCard(1, 'ContentDLButton')}`, ...kShowPhoto], 'wait 10');
  assert.equal(again.code, 0, again.log.lines.join('\n'));
  assert.equal(await installedAt(page, '102'), installed, 'installed again after the reload');
  const pixels = await photoPixels(again.shot);
  assertPhoto(pixels, 'after the reload');
  assert.ok(meanDifference(pixels, firstPhoto) < 12, 'after the reload, another picture than the installed photo');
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

  const offline = await runScript(page, 'offline.txt', lines, 'wait 10');
  assert.equal(offline.code, 0, offline.log.lines.join('\n'));
  assert.equal(await page.evaluate(() => !!navigator.serviceWorker.controller && self.crossOriginIsolated), true);
  const pixels = await photoPixels(offline.shot);
  assertPhoto(pixels, 'offline');
  assert.ok(meanDifference(pixels, firstPhoto) < 12, 'offline, another picture than the installed photo');
  await page.close();
});
