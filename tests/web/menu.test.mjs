// The browser build in headless Chromium: the page, served with the isolation headers, runs the
// app's own script driver (?script=), reports each line on the console, and draws the Menu.
// VR360_WEB_DIR is the built page (build-web/web).
import assert from 'node:assert/strict';
import {mkdtemp, rm, writeFile} from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {ConsoleLog, launchBrowser, pixelsOf, servePage} from './support.mjs';

const kPageDir = path.resolve(process.env.VR360_WEB_DIR || 'build-web/web');
// Generous: SwiftShader on a loaded two-core machine.
const kSeconds = 120;

let scripts;
let server;
let browser;

before(async () => {
  scripts = await mkdtemp(path.join(os.tmpdir(), 'vr360-web-'));
  server = await servePage(kPageDir, scripts);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  await rm(scripts, {recursive: true, force: true});
});

// Opens the page at the given size with a script; resolves when the run has ended, with the
// console and the exit code.
async function runScript(name, lines, width, height) {
  await writeFile(path.join(scripts, name), lines.join('\n') + '\n');
  const page = await browser.newPage();
  await page.setViewport({width, height});
  const log = new ConsoleLog(page);
  await page.goto(`${server.url}?script=/test/${name}`);
  const end = await log.waitFor((line) => line.startsWith('vr360: exit '), kSeconds, '"vr360: exit N"');
  return {page, log, code: Number(end.slice('vr360: exit '.length))};
}

test('the page is cross-origin isolated, so its threads start', async () => {
  const {page, code} = await runScript('isolated.txt', ['until scene Menu 60'], 640, 360);
  assert.equal(code, 0);
  assert.equal(await page.evaluate(() => self.crossOriginIsolated), true);
  await page.close();
});

test('the script driver reports each line and the end of a passing script', async () => {
  const lines = ['until scene Menu 60', 'expect scene Menu', 'frames 3'];
  const {page, log, code} = await runScript('passing.txt', lines, 640, 360);
  assert.equal(code, 0, log.lines.join('\n'));
  const reported = log.lines.filter((line) => line.startsWith('script: line '));
  assert.deepEqual(reported, lines.map((line, i) => `script: line ${i + 1}: ${line}`));
  await page.close();
});

test('a failing script line ends the run with exit 1 and the lines after it do not run', async () => {
  const lines = ['until scene Menu 60', 'expect scene ChannelList', 'frames 3'];
  const {page, log, code} = await runScript('failing.txt', lines, 640, 360);
  assert.equal(code, 1);
  assert.ok(log.lines.includes('script: line 2: expect scene ChannelList'));
  assert.ok(!log.lines.some((line) => line.startsWith('script: line 3:')), log.lines.join('\n'));
  await page.close();
});

// The Menu's frame at a landscape and an upright phone's size: the background, the chosen
// mode's blue card frame and Start button, and the grey Next button, each where the layout puts
// them for that size (found on the native app's frames of the same sizes).
const kMenuColours = {background: [18, 23, 36], blue: [41, 140, 242], next: [62, 75, 102]};
const kMenuFrames = [
  {width: 1280, height: 720, points: {background: [[10, 10], [640, 700]], blue: [[773, 573], [860, 573]], next: [[540, 573]]}},
  {width: 540, height: 1170,
    points: {background: [[10, 10], [270, 1100]], blue: [[440, 745], [345, 775], [515, 560]], next: [[140, 745], [140, 775]]}},
];

for (const frame of kMenuFrames) {
  test(`the Menu is drawn at ${frame.width}x${frame.height}`, async () => {
    const {page, log, code} = await runScript(`menu-${frame.width}.txt`,
      ['until scene Menu 60', 'expect scene Menu', 'frames 10'], frame.width, frame.height);
    assert.equal(code, 0, log.lines.join('\n'));
    const png = await page.screenshot();
    for (const [name, points] of Object.entries(frame.points)) {
      const pixels = await pixelsOf(browser, png, points);
      pixels.forEach((pixel, i) => {
        const off = pixel.map((value, c) => Math.abs(value - kMenuColours[name][c]));
        assert.ok(Math.max(...off) <= 8, `${name} at ${points[i]}: ${pixel} (expected ${kMenuColours[name]})`);
      });
    }
    await page.close();
  });
}
