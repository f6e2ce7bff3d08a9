// Links to an exact view in the browser build: the page's address
// (?open=CONTENT_ID&t=…&yaw=…&pitch=…&fov=…&channel=ID) starts the app on that content in that
// view, as `vr360 --open` does on the desktop, and the copy key (C) writes the view back as such
// an address. The page is staged as scripts/stage-web-app.sh makes it and served, with a
// catalogue of one streamed movie (made here by ffmpeg), by the real vr360-server over HTTPS.
// VR360_WEB_DIR is the browser build (build-web/web), VR360_BUILD_DIR the native build whose
// vr360-server serves it.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {after, before, test} from 'node:test';

import puppeteer from 'puppeteer-core';

import {HttpsSite} from './https-site.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kPageDir = path.resolve(process.env.VR360_WEB_DIR || path.join(here, '..', '..', 'build-web', 'web'));
const kBuildDir = path.resolve(process.env.VR360_BUILD_DIR || path.join(here, '..', '..', 'build'));
const kAppKey = 'LinkTestKey0123456789abcdefghijk';
// Generous: SwiftShader and a software decoder on a loaded two-core machine.
const kSeconds = 120;

let scratch;
let site;
let browser;
let pageUrl;
let webDir;

function run(program, argv) {
  const result = spawnSync(program, argv, {encoding: 'utf8'});
  if (result.status !== 0) throw new Error(`${program} failed: ${result.stderr}${result.stdout}`);
}

// One channel holding a streamed movie (content 1) long enough to seek into.
function makeCatalogue() {
  const dir = path.join(scratch, 'catalogue');
  fs.mkdirSync(dir, {recursive: true});
  run('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc=s=512x256:r=12:d=10',
                 '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-g', '12', '-movflags', '+faststart',
                 path.join(dir, 'movie.mp4')]);
  run('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=0x3060a0:s=320x180',
                 '-frames:v', '1', path.join(dir, 'thumb.jpg')]);
  fs.writeFileSync(path.join(dir, 'catalogue.json'), JSON.stringify({channels: [
    {channel_id: '1', title: 'Movies', disp_order: '1', thumbnail_url: 'thumb.jpg',
      contents: [{content_id: '1', title: 'Movie', play_type: 'video', streaming_url: 'movie.mp4',
                  thumbnail_url: 'thumb.jpg'}]},
  ]}));
  return dir;
}

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vr360-link-'));
  fs.chmodSync(scratch, 0o755);
  site = new HttpsSite({buildDir: kBuildDir, scratch});
  webDir = path.join(scratch, 'app');
  fs.cpSync(kPageDir, webDir, {recursive: true});
  const staged = spawnSync('bash', [path.join(here, '..', '..', 'scripts', 'stage-web-app.sh'), webDir],
                           {encoding: 'utf8', env: {...process.env, BUILD_DIR: kBuildDir, VR360_WEB_COMPRESS: 'OFF'}});
  if (staged.status !== 0) throw new Error('stage-web-app.sh failed: ' + staged.stderr + staged.stdout);
  pageUrl = await site.start({catalogue: makeCatalogue(), webApp: webDir, appKey: kAppKey});
  browser = await site.launchBrowser(puppeteer, {protocolTimeout: kSeconds * 1000});
});

after(async () => {
  await browser?.close();
  await site?.stop();
  if (scratch) fs.rmSync(scratch, {recursive: true, force: true});
});

// Opens the page with the address fields `query` and the script `lines`; resolves when the run
// has ended, with the console's lines and the exit code.
async function openLink(name, query, lines) {
  fs.writeFileSync(path.join(webDir, name), lines.join('\n') + '\n');
  const page = await browser.newPage();
  await page.setViewport({width: 640, height: 360});
  const log = [];
  page.on('console', (message) => log.push(message.text()));
  page.on('pageerror', (error) => log.push('pageerror: ' + error.message));
  await page.goto(`${pageUrl}?${query}&script=${name}`, {waitUntil: 'load', timeout: kSeconds * 1000});
  const start = Date.now();
  let end;
  while (!(end = log.find((line) => line.startsWith('vr360: exit ')))) {
    if (Date.now() - start > kSeconds * 1000) throw new Error(`no end within ${kSeconds} s:\n${log.join('\n')}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  await page.close();
  return {log, code: Number(end.slice('vr360: exit '.length))};
}

test('a link to a streamed movie starts in the movie player at its view, and C writes it as the page address', async () => {
  // --verbose: the log's information lines (the view opened, the link written) on the console.
  const {log, code} = await openLink('movie.txt', 'open=1&t=4&yaw=120&pitch=-15&fov=50&channel=1&args=--verbose',
    ['until scene MoviePlayer 90', 'until PlayControlButton 60', 'frames 5', 'key c 3', 'frames 2', 'quit']);
  const text = log.join('\n');
  assert.equal(code, 0, text);
  assert.ok(text.includes('Player: opened the linked view 1?t=4&yaw=120&pitch=-15&fov=50'), text);
  // The copied view: this page's address with the content, its channel and the view on screen.
  const copied = text.match(/link to this view[^:]*: (\S+)/);
  assert.ok(copied, text);
  const address = new URL(copied[1]);
  assert.equal(address.origin + address.pathname, new URL(pageUrl).origin + new URL(pageUrl).pathname);
  assert.equal(address.searchParams.get('open'), '1');
  assert.equal(address.searchParams.get('channel'), '1');
  assert.ok(Number(address.searchParams.get('t')) >= 3.5, copied[1]);
  assert.ok(Math.abs(Number(address.searchParams.get('yaw')) - 120) < 0.2, copied[1]);
  assert.ok(Math.abs(Number(address.searchParams.get('pitch')) + 15) < 0.2, copied[1]);
  assert.equal(Number(address.searchParams.get('fov')), 50);
});

// Links the app can read but that lead nowhere, and links the page cannot read: each starts at
// the Menu and says why on the console.
const kMenuCases = [
  {query: 'open=999', says: 'there is no such content in any channel; starting at the menu'},
  {query: 'open=1&channel=2', says: 'there is no such content in channel 2; starting at the menu'},
  {query: 'open=1&t=-4', says: "the page's link cannot be read: the link's t is no time in seconds"},
  // A value that would add a field of its own to the link ("1?t=1&zoom=2").
  {query: 'open=1&t=' + encodeURIComponent('1&zoom=2'), says: "the link's t is no time in seconds"},
  {query: 'open=' + encodeURIComponent('1?t=4'), says: 'is no content id'},
  {query: 'open=' + encodeURIComponent('../x'), says: 'is no content id'},
  {query: 'open=1&yaw=1&yaw=2', says: 'the link gives yaw twice'},
];

for (const [i, c] of kMenuCases.entries()) {
  test(`?${c.query} starts at the Menu`, async () => {
    const {log, code} = await openLink(`menu-${i}.txt`, c.query, ['frames 5', 'until scene Menu 60', 'frames 5', 'expect scene Menu']);
    const text = log.join('\n');
    assert.equal(code, 0, text);
    assert.ok(text.includes(c.says), text);
  });
}
