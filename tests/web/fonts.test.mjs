// The page's CJK font: the page ships only a subset of it (the glyphs of the app's own texts), so
// a catalogue title with characters outside the subset makes the app fetch the whole font, and
// the title is drawn again with them once it has arrived. Served as a phone gets it: the real
// vr360-server over HTTPS (tests/web/https-site.mjs), the browser build made ready by
// scripts/stage-web-app.sh. VR360_WEB_DIR is the built page (build-web/web), VR360_BUILD_DIR the
// native build with the server (build).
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
let site;
let url;
let browser;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vr360-fonts-'));
  fs.chmodSync(scratch, 0o755);
  const web = path.join(scratch, 'app');
  fs.cpSync(kPageDir, web, {recursive: true});
  const staged = spawnSync('bash', [path.join(kSource, 'scripts', 'stage-web-app.sh'), web],
                           {encoding: 'utf8', env: {...process.env, BUILD_DIR: kBuildDir, VR360_WEB_COMPRESS: 'OFF'}});
  assert.equal(staged.status, 0, staged.stderr + staged.stdout);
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
  fs.writeFileSync(path.join(scratch, 'app', 'fonts-journey.txt'), lines.join('\n') + '\n');
  await page.goto(url + '?script=fonts-journey.txt&args=' + encodeURIComponent('--backend ' + url + ' --app-key ' + kAppKey));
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
