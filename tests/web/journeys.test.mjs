// A phone's journeys through the browser build, in headless Chromium as a phone (a touch screen,
// two device pixels a CSS pixel, 1080x2340 upright and 2340x1080 on its side): the page comes
// from the real vr360-server on loopback over HTTPS with the demo catalogue, and finds its
// catalogue and key there. The app's own script driver (?script=) taps and gazes as a person
// would; the test itself is the phone around it: the browser's back button, the device's
// orientation (DevTools overrides), a finger on the screen, and turning the phone.
//
//   hand-held: Menu, channels, the nine views' second page and back, the slideshow installed,
//              stepped and left by the back button, the tour moved through a hotspot, the movie
//              streamed to its first frame and paused, the slideshow deleted, the end alert's OK
//              back to the Menu;
//   viewer:    the head turned by the device's orientation until the gaze selects the next page,
//              then the slideshow, the tour and the movie by gaze, fullscreen asked for on the
//              viewer's tap.
//
// Each screenshot is the app's own frame (its `screenshot` command, read from the page's file
// system) or the page's (puppeteer), checked by a few pixel measures. VR360_WEB_SCREENSHOTS=DIR
// keeps them there (DIR/NAME-WxH.png, with the full-size demo pictures, for looking at).
// VR360_WEB_DIR is the built page (build-web/web), VR360_BUILD_DIR the native build (its
// vr360-server and the page's staged parts).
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
const kRoot = path.resolve(here, '..', '..');
const kPageDir = path.resolve(process.env.VR360_WEB_DIR || path.join(kRoot, 'build-web', 'web'));
const kBuildDir = path.resolve(process.env.VR360_BUILD_DIR || path.join(kRoot, 'build'));
const kKeep = process.env.VR360_WEB_SCREENSHOTS ? path.resolve(process.env.VR360_WEB_SCREENSHOTS) : null;
const kAppKey = 'JourneyKey0123456789abcdefghijklm';
// Generous: SwiftShader at a phone's size on a loaded two-core machine.
const kSeconds = 300;
const kSizes = [{width: 540, height: 1170}, {width: 1170, height: 540}];

let scratch;
let site;
let browser;
let web;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vr360-journeys-'));
  fs.chmodSync(scratch, 0o755);
  // The build made ready as a server serves it (its parts linked, its service worker's list).
  web = path.join(scratch, 'app');
  fs.cpSync(kPageDir, web, {recursive: true});
  const staged = spawnSync('bash', [path.join(kRoot, 'scripts', 'stage-web-app.sh'), web],
                           {encoding: 'utf8', env: {...process.env, BUILD_DIR: kBuildDir, VR360_WEB_COMPRESS: 'OFF'}});
  assert.equal(staged.status, 0, staged.stderr + staged.stdout);
  const catalogue = path.join(scratch, 'catalogue');
  const demo = spawnSync(path.join(kBuildDir, 'server', 'vr360-server'),
                         ['demo-content', catalogue, ...(kKeep ? [] : ['--small'])], {encoding: 'utf8'});
  assert.equal(demo.status, 0, demo.stderr + demo.stdout);
  site = new HttpsSite({buildDir: kBuildDir, scratch});
  site.url = await site.start({catalogue, webApp: web, appKey: kAppKey});
  browser = await site.launchBrowser(puppeteer, {protocolTimeout: kSeconds * 1000});
});

after(async () => {
  await browser?.close();
  await site?.stop();
  if (scratch) fs.rmSync(scratch, {recursive: true, force: true});
});

const card = (index, part) => `ListItem[${index}]/ListItemBackgroundGradation/${part}`;
const kShots = '/journey-shots';

// A run of the app at `size` on a phone: the script is written beside the page, each shot named
// in it goes to the page's file system (kept as MODE-NAME-WxH.png). Resolves when the page has
// started the script.
async function openPhone(mode, lines, size) {
  const name = `${mode}-${size.width}`;
  const asRun = (line) => (line.startsWith('shot ') ? `screenshot ${kShots}/${line.slice(5)}.png` : line);
  const script = lines.map(asRun);
  fs.writeFileSync(path.join(web, name + '.txt'), script.join('\n') + '\n');
  // A context of its own: a fresh data directory (IDBFS), service worker and history.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({...size, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
                          isLandscape: size.width > size.height});
  const log = new ConsoleLog(page);
  const cdp = await page.createCDPSession();
  await page.goto(`${site.url}?script=${name}.txt`);
  await page.waitForFunction(() => typeof FS !== 'undefined' && typeof ENV !== 'undefined', {timeout: kSeconds * 1000});
  await page.evaluate((dir) => FS.mkdirTree(dir), kShots);
  return {
    page, log, cdp,
    // Resolves once the script has begun its line `text` (the first such line from `from`).
    async reached(text, from = 1) {
      const number = script.indexOf(asRun(text), from - 1) + 1;
      assert.ok(number > 0, 'no script line ' + text);
      await log.waitFor((line) => line === `script: line ${number}: ${script[number - 1]}` ||
                        line.startsWith('vr360: exit '), kSeconds, `line ${number} (${text})`);
      const ended = log.lines.find((line) => line.startsWith('vr360: exit '));
      assert.ok(!ended, `the script ended (${ended}) before line ${number}: ${text}\n` + log.lines.slice(-30).join('\n'));
      return number;
    },
    async finished() {
      const end = await log.waitFor((line) => line.startsWith('vr360: exit '), kSeconds, '"vr360: exit N"');
      assert.equal(end, 'vr360: exit 0', log.lines.filter((l) => /script|error|fail/i.test(l)).slice(-30).join('\n'));
    },
    // The app's own frame taken by the script, decoded.
    async shot(shotName) {
      const base64 = await page.evaluate((file) => {
        const bytes = FS.readFile(file);
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(text);
      }, `${kShots}/${shotName}.png`);
      const png = Buffer.from(base64, 'base64');
      keep(png, `${mode}-${shotName}`, size);
      return decodePng(png);
    },
    // What the page shows now (the canvas as the browser composes it).
    async pageShot(shotName, shownSize = size) {
      const png = Buffer.from(await page.screenshot({type: 'png'}));
      keep(png, `${mode}-${shotName}`, shownSize);
      return decodePng(png);
    },
    async close() {
      await context.close();
    },
  };
}

function keep(png, name, size) {
  if (!kKeep) return;
  fs.mkdirSync(kKeep, {recursive: true});
  fs.writeFileSync(path.join(kKeep, `${name}-${size.width * 2}x${size.height * 2}.png`), png);
}

// Pixel measures over [x0, x1) x [y0, y1) in fractions of the image, every fourth pixel.
function share(image, test, [x0, y0, x1, y1] = [0, 0, 1, 1]) {
  let hits = 0, all = 0;
  for (let y = Math.floor(y0 * image.height); y < Math.floor(y1 * image.height); y += 4) {
    for (let x = Math.floor(x0 * image.width); x < Math.floor(x1 * image.width); x += 4, ++all) {
      if (test(...pixelAt(image, x, y))) ++hits;
    }
  }
  return all ? hits / all : 0;
}

function mean(image, [x0, y0, x1, y1] = [0, 0, 1, 1]) {
  const sum = [0, 0, 0];
  let n = 0;
  for (let y = Math.floor(y0 * image.height); y < Math.floor(y1 * image.height); y += 4) {
    for (let x = Math.floor(x0 * image.width); x < Math.floor(x1 * image.width); x += 4, ++n) {
      pixelAt(image, x, y).slice(0, 3).forEach((value, c) => { sum[c] += value; });
    }
  }
  return sum.map((value) => value / n);
}

const distance = (a, b) => a.reduce((total, value, c) => total + Math.abs(value - b[c]), 0);
// Photos and thumbnails: skies, grounds, hills; none of the app's own navy, grey and blue.
const warm = (r, g, b) => r > b + 30 || g > b + 30;
const dark = (r, g, b) => r < 24 && g < 24 && b < 24;
const blue = (r, g, b) => b > r + 100;
const kBackground = [18, 23, 36];

// Where the picture is: the whole screen by hand, each eye in the viewer.
// Where the picture is: the whole window by hand, each eye in the viewer (`middle`: the middle
// of each eye, inside its lens outline). An eye is at most as tall as it is wide, in the middle
// of an upright screen's height.
function views(stereo, image, middle = true) {
  if (!stereo) return [[0.05, 0.05, 0.95, 0.95]];
  const eye = Math.min(1, image.width / 2 / image.height);
  const y = (share) => (1 - eye) / 2 + share * eye;
  return middle ? [[0.1, y(0.3), 0.4, y(0.7)], [0.6, y(0.3), 0.9, y(0.7)]]
                : [[0, y(0.1), 0.5, y(0.9)], [0.5, y(0.1), 1, y(0.9)]];
}

function expectSize(image, size, what) {
  assert.deepEqual([image.width, image.height], [size.width * 2, size.height * 2], what + ': the frame fills the screen');
}

function expectMenu(image, what) {
  assert.ok(share(image, blue) > 0.005, what + ': no blue of the controls');
  for (const [x, y] of [[3, 3], [image.width - 4, image.height - 4]]) {
    assert.ok(distance(pixelAt(image, x, y).slice(0, 3), kBackground) < 24, what + ': the background at the corners');
  }
}

function expectList(image, stereo, what) {
  for (const view of views(stereo, image, false)) {
    const pictures = share(image, warm, view);
    // The viewer's eyes show a part of the list, with the dark around their lenses (and the
    // nine views' lakes, lights and lavender are not warm): there, the texts and pictures in all.
    assert.ok((stereo || pictures > 0.01) && pictures < 0.5, `${what}: the cards' pictures are ${pictures} of the view`);
    const shown = share(image, (r, g, b) => r + g + b > 240, view);
    assert.ok(shown > 0.01, `${what}: texts and pictures are ${shown} of the view`);
  }
}

function expectSphere(image, stereo, what) {
  for (const view of views(stereo, image)) {
    assert.ok(share(image, dark, view) < 0.05, what + ': black on the sphere');
    const [r, g, b] = mean(image, view);
    assert.ok(r + g + b > 120, what + ': a dark sphere');
  }
}

// The share of pixels that differ clearly between two frames of one size.
function changedShare(a, b) {
  let changed = 0, all = 0;
  for (let y = 0; y < a.height; y += 4) {
    for (let x = 0; x < a.width; x += 4, ++all) {
      const p = pixelAt(a, x, y), q = pixelAt(b, x, y);
      if ([0, 1, 2].some((c) => Math.abs(p[c] - q[c]) > 24)) ++changed;
    }
  }
  return changed / all;
}

function difference(a, b, stereo) {
  return Math.max(...views(stereo, a).map((view) => distance(mean(a, view), mean(b, view))));
}

// The players' shots of either journey: each shows its sphere; a step shows the next photo (the
// sunrise's dark rocks, then the lighthouse's blue sea), a hotspot another place (the market's
// brown paving, then the fountain court's grey-green), and a paused movie stands still.
async function expectPlayers(phone, stereo) {
  for (const name of ['slideshow-1', 'slideshow-2', 'tour-1', 'tour-2', 'movie', 'movie-paused-a']) {
    expectSphere(await phone.shot(name), stereo, name);
  }
  assert.ok(difference(await phone.shot('slideshow-1'), await phone.shot('slideshow-2'), stereo) > 30,
            'the step showed the same photo');
  assert.ok(difference(await phone.shot('tour-1'), await phone.shot('tour-2'), stereo) > 30, 'the hotspot led nowhere');
  const stillness = changedShare(await phone.shot('movie-paused-a'), await phone.shot('movie-paused-b'));
  assert.ok(stillness < 0.0005, `the movie moved while paused: ${stillness} of the pixels changed`);
}

// The hand-held journey. The back button of the browser leaves the second page's list, the
// slideshow and the tour (the script waits for the scene it leads to); the finger's first tap
// is the test's own.
function handHeldLines() {
  return [
    'until scene Menu 60', 'shot menu',
    'click OffVRTgl', 'click StartBtn',
    'until scene ChannelList 60', 'until ListItem 60', 'pictures 60', 'expect text PageTitleText Choose a channel',
    'shot channels',
    `tap ${card(1, 'Thumbnail')}`, 'until scene ContentList 60', 'until ListItem 60', 'pictures 60',
    'expect text PageText 1 / 3',
    'tap NextBtn', 'expect text PageText 2 / 3', 'pictures 60', 'shot contents-page-2',
    'tap PreviousBtn', 'expect text PageText 1 / 3', 'pictures 60',
    // The browser's back: to the channels.
    'until scene ChannelList 120', 'until ListItem 60', 'pictures 60',
    `tap ${card(0, 'Thumbnail')}`, 'until scene ContentList 60', 'until ListItem 60', 'pictures 60',
    'expect text PageTitleText Start here', 'shot start-here',
    `tap ${card(1, 'ContentDLButton')}`, 'until scene SlideshowPlayer 120', 'photo 60', 'drag 0 8 30',
    'shot slideshow-1',
    'tap AfterButton', 'photo 60', 'shot slideshow-2',
    // The browser's back: to the list, the slideshow installed.
    'until scene ContentList 121', 'until ListItem 60', 'pictures 60', `expect exists ${card(1, 'DeleteButton')}`,
    `tap ${card(2, 'ContentDLButton')}`, 'until scene VirtualTourPlayer 120', 'photo 60', 'drag -8 4 20',
    'shot tour-1', 'tap HotspotContainer/HotspotPrefabs', 'photo 60', 'shot tour-2',
    // The browser's back again.
    'until scene ContentList 122', 'until ListItem 60', 'pictures 60',
    // The movie, streamed: its first frame, then paused; the browser's back leaves it.
    `tap ${card(0, 'StreamingPlayButton')}`, 'until scene MoviePlayer 60', 'until PlayControlButton 120',
    'expect missing AlertObject/LoadingAlert', 'shot movie',
    // A frame decoded just before the pause may still reach the sphere: the first picture is
    // taken a while after it.
    'drag 0 8 30', 'tap PlayControlButton', 'wait 2', 'shot movie-paused-a', 'wait 1', 'shot movie-paused-b',
    'until scene ContentList 124', 'until ListItem 60', 'pictures 60',
    `tap ${card(1, 'DeleteButton')}`, 'until AlertObject/DeleteAlert 30', 'shot delete-alert',
    'tap AlertObject/DeleteAlert/OKButton', 'expect missing AlertObject/DeleteAlert',
    `expect missing ${card(1, 'DeleteButton')}`, `expect exists ${card(2, 'DeleteButton')}`,
    'tap BackBtn', 'until scene Menu 60',
    // The browser's back at the Menu: the end alert; its OK, where a page cannot end, leads
    // to the Menu again.
    'until Canvas/EndAlert 123', 'shot end-alert', 'tap Canvas/EndAlert/OKButton', 'until scene Menu 60',
    'expect missing Canvas/EndAlert', 'frames 10', 'shot menu-again',
    'quit',
  ];
}

for (const size of kSizes) {
  test(`the hand-held journey at ${size.width * 2}x${size.height * 2}`, async () => {
    const phone = await openPhone('handheld', handHeldLines(), size);
    try {
      const {page} = phone;
      // The browser's back button, where the script waits for the scene it leads to.
      for (const waits of ['until scene ChannelList 120', 'until scene ContentList 121', 'until scene ContentList 122',
                           'until scene ContentList 124', 'until Canvas/EndAlert 123']) {
        await phone.reached(waits);
        await page.goBack();
      }
      await phone.finished();

      expectSize(await phone.shot('menu'), size, 'menu');
      expectMenu(await phone.shot('menu'), 'menu');
      expectMenu(await phone.shot('menu-again'), 'menu again');
      for (const name of ['channels', 'contents-page-2', 'start-here']) expectList(await phone.shot(name), false, name);
      await expectPlayers(phone, false);
      // The alerts darken the screen behind them.
      assert.ok(mean(await phone.shot('end-alert'))[2] < mean(await phone.shot('menu'))[2], 'the end alert shows');
      // The page shows the app's frame, the whole screen of it.
      const shown = await phone.pageShot('page-menu-again');
      expectSize(shown, size, 'the page');
      expectMenu(shown, 'the page\'s Menu');
    } finally {
      await phone.close();
    }
  });
}

// The viewer journey: in the viewer (Menu's viewer toggle; the default on a phone), the device's
// orientation turns the head. Held upright and still, the gaze rests ahead; turned right and a
// little down to the next page's arrow, the gaze selects it. Then the slideshow and the tour by
// the script's gaze.
function viewerLines() {
  return [
    'until scene Menu 60', 'click OnVRTgl', 'click StartBtn',
    'until scene ChannelList 60', 'until ListItem 60', 'pictures 60', 'expect log XR started.', 'shot channels',
    `gaze ${card(1, 'Thumbnail')}`, 'until scene ContentList 60', 'until ListItem 60', 'pictures 60',
    'expect text PageText 1 / 3',
    // The head turns from outside: ahead (where the page's title stands, after the gaze that
    // left it at the channel), then to the next page's arrow.
    'look PageTitleText', 'frames 30', 'shot contents-ahead', 'until PreviousBtn 120', 'expect text PageText 2 / 3', 'pictures 60',
    'shot contents-page-2',
    'gaze PreviousBtn', 'expect text PageText 1 / 3', 'gaze PreviousSceneBtn', 'until scene ChannelList 60',
    'until ListItem 60', 'pictures 60',
    `gaze ${card(0, 'Thumbnail')}`, 'until scene ContentList 60', 'until ListItem 60', 'pictures 60',
    `gaze ${card(1, 'ContentDLButton')}`, 'until scene SlideshowPlayer 120', 'photo 60', 'shot slideshow-1',
    'gaze AfterButton', 'photo 60', 'shot slideshow-2',
    'gaze BackButton', 'until scene ContentList 60', 'until ListItem 60', 'pictures 60',
    `gaze ${card(2, 'ContentDLButton')}`, 'until scene VirtualTourPlayer 120', 'photo 60', 'shot tour-1',
    'gaze HotspotContainer/HotspotPrefabs', 'photo 60', 'shot tour-2',
    'gaze BackButton', 'until scene ContentList 60', 'until ListItem 60', 'pictures 60',
    `gaze ${card(0, 'StreamingPlayButton')}`, 'until scene MoviePlayer 60', 'until PlayControlButton 120',
    'expect missing AlertObject/LoadingAlert', 'shot movie',
    'gaze PlayControlButton', 'wait 2', 'shot movie-paused-a', 'wait 1', 'shot movie-paused-b',
    'gaze BackButton', 'until scene ContentList 60', 'until ListItem 60', 'pictures 60',
    `gaze ${card(1, 'DeleteButton')}`, 'until AlertObject/DeleteAlert 30', 'gaze AlertObject/DeleteAlert/OKButton',
    `expect missing ${card(1, 'DeleteButton')}`,
    // Back at the Menu the viewer is over: the page gives the screen back after a moment.
    'gaze BackBtn', 'until scene Menu 60', 'expect log XR stopped.', 'frames 60',
    'quit',
  ];
}

// A phone held upright in the screen's orientation, its back `headingDegrees` to the right of
// where it started and `downDegrees` below the horizon, as DeviceOrientationEvent reports it.
function heldPhone(size, headingDegrees, downDegrees) {
  if (size.width > size.height) {
    // On its side, its top to the left (screen angle 90): gamma from -90 (upright) towards 0
    // looks down; alpha falls as it turns right.
    return {alpha: 90 - headingDegrees, beta: 0, gamma: -90 + downDegrees};
  }
  return {alpha: (360 - headingDegrees) % 360, beta: 90 - downDegrees, gamma: 0};
}

for (const size of kSizes) {
  test(`the viewer journey at ${size.width * 2}x${size.height * 2}`, async () => {
    const phone = await openPhone('viewer', viewerLines(), size);
    try {
      const {page, cdp} = phone;
      const turn = (heading, down) => cdp.send('DeviceOrientation.setDeviceOrientationOverride',
                                               heldPhone(size, heading, down));
      // The first tap asks for the motion sensors (where the browser wants a permission); then
      // the phone is held upright, looking a little down at the lists.
      await phone.reached('click OnVRTgl');
      await page.touchscreen.tap(4, 4);
      await turn(0, 8);
      await page.waitForFunction(() => vr360Web.headPose() !== null, {timeout: kSeconds * 1000});
      await phone.reached('shot channels');
      // The viewer's tap (the phone going into its viewer) is the gesture that fullscreen needs.
      await page.touchscreen.tap(4, 4);
      await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: kSeconds * 1000});
      const sinceFullscreen = phone.log.lines.length;
      await phone.reached('until PreviousBtn 120');
      // The next page's arrow stands 1.5 to the right, 0.4 down and 6.15 ahead of the eyes.
      await turn(Math.atan2(1.5, 6.15) * 180 / Math.PI, Math.atan2(0.4, Math.hypot(1.5, 6.15)) * 180 / Math.PI);
      await phone.reached('shot contents-page-2');
      await phone.finished();

      const channels = await phone.shot('channels');
      expectSize(channels, size, 'channels');
      expectList(channels, true, 'channels');
      // Both eyes see the same list.
      assert.ok(distance(mean(channels, [0, 0.2, 0.5, 0.8]), mean(channels, [0.5, 0.2, 1, 0.8])) < 12, 'the two eyes differ');
      expectList(await phone.shot('contents-ahead'), true, 'contents ahead');
      expectList(await phone.shot('contents-page-2'), true, 'contents page 2');
      // Turned to the arrow (whose selection by gaze led to page 2), the view moved.
      const moved = changedShare(await phone.shot('contents-ahead'), await phone.shot('contents-page-2'));
      assert.ok(moved > 0.02, `the head did not turn: ${moved} of the pixels changed`);
      await expectPlayers(phone, true);
      // Back at the Menu the page left fullscreen; between the viewer's scenes it did not (the
      // fullscreen would need another tap).
      const askedAgain = phone.log.lines.slice(sinceFullscreen).filter((line) => /no fullscreen/.test(line));
      assert.deepEqual(askedAgain, [], 'fullscreen was asked for again after the tap');
      await page.waitForFunction(() => document.fullscreenElement === null, {timeout: kSeconds * 1000});
    } finally {
      await phone.close();
    }
  });
}

// Turning the phone: the page takes the new size at once, and the app draws at it.
test('the page follows the phone\'s rotation', async () => {
  const [upright, onItsSide] = kSizes;
  const phone = await openPhone('rotation', ['until scene Menu 60', 'shot upright', 'until scene Help 600', 'quit'],
                                upright);
  try {
    const {page} = phone;
    await phone.reached('until scene Help 600');
    expectSize(await phone.shot('upright'), upright, 'upright');
    await page.setViewport({...onItsSide, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true});
    await page.waitForFunction((w, h) => {
      const canvas = document.getElementById('canvas');
      return canvas.width === w && canvas.height === h;
    }, {timeout: kSeconds * 1000}, onItsSide.width * 2, onItsSide.height * 2);
    // A few frames at the new size, then the page's picture: the Menu over all of it.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const shown = await phone.pageShot('page-rotated', onItsSide);
    expectSize(shown, onItsSide, 'on its side');
    expectMenu(shown, 'the Menu on its side');
  } finally {
    await phone.close();
  }
});
