// Movies in the browser build: the page (staged as scripts/stage-web-app.sh makes it) and a
// catalogue served by the real vr360-server over HTTPS; the app's script driver opens the movie
// player on a stream of that server (`movie URL`), and the screenshots show what the <video>
// element's frames put on the sphere. The movie is made here by ffmpeg: an equirectangular
// picture, red above the horizon and blue below, with light marks along the horizon that move
// and change colour every frame, so that a still picture tells a paused movie from a playing one.
// VR360_WEB_DIR is the browser build (build-web/web), VR360_BUILD_DIR the native build whose
// vr360-server serves it.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {after, before, test} from 'node:test';

import puppeteer from 'puppeteer-core';

import {HttpsSite} from './https-site.mjs';
import {decodePng, pixelAt} from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kPageDir = path.resolve(process.env.VR360_WEB_DIR || path.join(here, '..', '..', 'build-web', 'web'));
const kBuildDir = path.resolve(process.env.VR360_BUILD_DIR || path.join(here, '..', '..', 'build'));
const kAppKey = 'MovieTestKey0123456789abcdefghij';
// Generous: SwiftShader and a software decoder on a loaded two-core machine.
const kSeconds = 120;
const kWidth = 640;
const kHeight = 360;
// The movie's colours above and below the horizon (as encoded, before YUV's rounding).
const kSky = [230, 40, 40];
const kGround = [20, 60, 220];

let scratch;
let site;
let browser;
let pageUrl;
let webDir;
let silentServer;

function run(program, argv) {
  const result = spawnSync(program, argv, {encoding: 'utf8'});
  if (result.status !== 0) throw new Error(`${program} failed: ${result.stderr}${result.stdout}`);
}

function makeMovie(file) {
  // Marks 16 px wide every 64 px, 40 px high about the horizon, moving 80 px a second.
  // Their green falls with time, so that no two moments of the movie look alike.
  const mark = 'lt(mod(X-T*80\\,64)\\,16)*lt(abs(Y-H/2)\\,20)';
  const channel = (markValue, sky, ground) => `if(${mark}\\,${markValue}\\,if(lt(Y\\,H/2)\\,${sky}\\,${ground}))`;
  const graph = `color=black:s=512x256:r=12:d=8,format=rgb24,geq=r='${channel('255', kSky[0], kGround[0])}':` +
                `g='${channel('255-T*25', kSky[1], kGround[1])}':b='${channel('255', kSky[2], kGround[2])}'`;
  run('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', graph, '-c:v', 'libx264',
                 '-pix_fmt', 'yuv420p', '-g', '12', '-movflags', '+faststart', file]);
}

// The catalogue names the files that /files/ serves: the movie and a file that is no movie.
function makeCatalogue() {
  const dir = path.join(scratch, 'catalogue');
  fs.mkdirSync(dir, {recursive: true});
  makeMovie(path.join(dir, 'movie.mp4'));
  fs.writeFileSync(path.join(dir, 'broken.mp4'), 'this is not a movie, only some text in its place\n'.repeat(40));
  // The movie as an HLS stream: a master playlist of one rendition, its segments in v0/.
  fs.mkdirSync(path.join(dir, 'live', 'v0'), {recursive: true});
  run('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-i', path.join(dir, 'movie.mp4'), '-c', 'copy', '-f', 'hls',
                 '-hls_time', '2', '-hls_playlist_type', 'vod', '-hls_segment_filename',
                 path.join(dir, 'live', 'v0', 'seg%d.ts'), path.join(dir, 'live', 'v0', 'index.m3u8')]);
  fs.writeFileSync(path.join(dir, 'live', 'master.m3u8'),
                   '#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=512x256\nv0/index.m3u8\n');
  run('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=0x3060a0:s=320x180',
                 '-frames:v', '1', path.join(dir, 'thumb.jpg')]);
  const content = (id, file) => ({content_id: id, title: file, play_type: 'video', streaming_url: file,
                                  thumbnail_url: 'thumb.jpg'});
  fs.writeFileSync(path.join(dir, 'catalogue.json'), JSON.stringify({channels: [
    {channel_id: '1', title: 'Movies', disp_order: '1', thumbnail_url: 'thumb.jpg',
      contents: [content('1', 'movie.mp4'), content('2', 'broken.mp4'), content('3', 'live/master.m3u8')]},
  ]}));
  return dir;
}

// A copy of the browser build, made ready to serve as scripts/stage-web-app.sh makes it.
function stageApp() {
  const web = path.join(scratch, 'app');
  fs.cpSync(kPageDir, web, {recursive: true});
  const staged = spawnSync('bash', [path.join(here, '..', '..', 'scripts', 'stage-web-app.sh'), web],
                           {encoding: 'utf8', env: {...process.env, BUILD_DIR: kBuildDir, VR360_WEB_COMPRESS: 'OFF'}});
  if (staged.status !== 0) throw new Error('stage-web-app.sh failed: ' + staged.stderr + staged.stdout);
  return web;
}

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vr360-movies-'));
  fs.chmodSync(scratch, 0o755);
  site = new HttpsSite({buildDir: kBuildDir, scratch});
  webDir = stageApp();
  // Takes connections and never answers.
  silentServer = net.createServer(() => {});
  await new Promise((resolve) => silentServer.listen(0, '127.0.0.1', resolve));
  pageUrl = await site.start({catalogue: makeCatalogue(), webApp: webDir, appKey: kAppKey});
  // A phone's rule: no sound before the user's first gesture.
  browser = await site.launchBrowser(puppeteer, {protocolTimeout: kSeconds * 1000,
                                                 args: ['--autoplay-policy=document-user-activation-required']});
});

after(async () => {
  await browser?.close();
  await site?.stop();
  silentServer?.close();
  if (scratch) fs.rmSync(scratch, {recursive: true, force: true});
});

// The page's console lines, and waiting for one.
function consoleOf(page) {
  const lines = [];
  page.on('console', (message) => lines.push(message.text()));
  page.on('pageerror', (error) => lines.push('pageerror: ' + error.message));
  return lines;
}

async function until(what, lines, predicate, seconds = kSeconds) {
  const start = Date.now();
  while (Date.now() - start < seconds * 1000) {
    const value = await predicate();
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error(`no ${what} within ${seconds} s; the page printed:\n${lines.slice(-40).join('\n')}`);
}

// A page at the phone-like size running `lines` through the app's script driver, the app given
// `args`.
// `prepare(page)` runs before the page loads.
async function openScript(name, lines, args = '', prepare = async () => {}) {
  fs.writeFileSync(path.join(webDir, name), lines.join('\n') + '\n');
  const page = await browser.newPage();
  // Each page starts as a first visit: the app keeps its settings (its viewing mode among them)
  // in the origin's storage, where an earlier test's page left the viewer mode.
  const session = await page.createCDPSession();
  await session.send('Storage.clearDataForOrigin', {origin: new URL(pageUrl).origin, storageTypes: 'indexeddb'});
  await session.detach();
  await prepare(page);
  await page.setViewport({width: kWidth, height: kHeight});
  const log = consoleOf(page);
  await page.goto(`${pageUrl}?script=${name}${args ? '&args=' + encodeURIComponent(args) : ''}`,
                  {waitUntil: 'load', timeout: kSeconds * 1000});
  return {page, log};
}

function reached(log, lineNumber) {
  return log.some((line) => line.startsWith(`script: line ${lineNumber}: `));
}

function exitCode(log) {
  const end = log.find((line) => line.startsWith('vr360: exit '));
  return end === undefined ? null : Number(end.slice('vr360: exit '.length));
}

async function shot(page) {
  return decodePng(await page.screenshot({type: 'png'}));
}

function near(pixel, colour, tolerance = 40) {
  return pixel.every((value, c) => Math.abs(value - colour[c]) <= tolerance);
}

// The sky above the horizon and the ground below it, at both sides of the view (clear of the
// player's controls and of the marks on the horizon).
function showsMovie(picture) {
  const sky = [[40, 60], [kWidth - 40, 60]].every(([x, y]) => near(pixelAt(picture, x, y), kSky));
  const ground = [[40, kHeight - 60], [kWidth - 40, kHeight - 60]]
    .every(([x, y]) => near(pixelAt(picture, x, y), kGround));
  return sky && ground;
}

// The sky and the ground in each half of the picture (the two eyes of the viewer mode).
function showsMovieInBothEyes(picture) {
  return [0, picture.width / 2].every((left) => {
    let sky = 0, ground = 0;
    for (let y = 0; y < picture.height; y += 6) {
      for (let x = left; x < left + picture.width / 2; x += 6) {
        const pixel = pixelAt(picture, x, y);
        if (near(pixel, kSky)) sky += 1;
        if (near(pixel, kGround)) ground += 1;
      }
    }
    return sky > 20 && ground > 20;
  });
}

function samePicture(a, b) {
  return a.width === b.width && a.height === b.height && a.pixels.equals(b.pixels);
}

const streamUrl = (file) => new URL('files/' + file, pageUrl).href;

// Waits until the script runs its line `lineNumber` (still running).
async function scriptAt(log, lineNumber) {
  await until(`the script's line ${lineNumber}`, log, () => reached(log, lineNumber) || exitCode(log) !== null);
  assert.equal(exitCode(log), null, log.join('\n'));
}

// Resolves with the first screenshot that shows the movie on the sphere.
function movieShown(page, log) {
  return until('the movie on the sphere', log, async () => {
    const taken = await shot(page);
    return showsMovie(taken) ? taken : null;
  });
}

function moving(page, log, picture, what = 'a moving picture') {
  return until(what, log, async () => !samePicture(picture, await shot(page)));
}

// Watches the movie inside the page, 20 times a second, for a skip near its end and the start
// over that follows: a loaded machine's round trips to the page can be slower than the second
// the movie spends near its end, so the test asks what the page saw rather than sampling it.
function watchForStartOver(page) {
  return page.evaluate(() => {
    const seen = {nearEnd: false, startedOver: false};
    window.vr360StartOver = seen;
    const timer = setInterval(() => {
      const [movie] = vr360Movies.state();
      if (!movie) return;
      if (movie.time > 6) seen.nearEnd = true;
      if (seen.nearEnd && movie.active && !movie.paused && movie.time > 0.2 && movie.time < 4) {
        seen.startedOver = true;
        clearInterval(timer);
      }
    }, 50);
  });
}
const startOverSeen = (page, what) => page.evaluate((key) => window.vr360StartOver[key], what);

test('a streamed movie shows its first frame on the sphere, pauses and plays on', async () => {
  const {page, log} = await openScript('stream.txt', [
    `movie ${streamUrl('movie.mp4')}`,
    'expect exists AlertObject/LoadingAlert',
    'until BottomControlBG/PlayControlButton 60',
    'expect missing AlertObject/LoadingAlert',
    'wait 600',
  ]);
  await scriptAt(log, 5);
  let picture = await movieShown(page, log);
  // Sound before the user's first gesture is refused: the movie plays muted until then.
  assert.equal(await page.evaluate(() => vr360Movies.state()[0].muted), true);
  // Playing: the marks move.
  await moving(page, log, picture);

  // Space is the play button's key: paused, the picture stands still.
  await page.keyboard.press('Space');
  await until('the element paused', log, () => page.evaluate(() => vr360Movies.state()[0].paused));
  assert.equal(await page.evaluate(() => vr360Movies.state()[0].muted), false, 'the key press gave no sound');
  await new Promise((resolve) => setTimeout(resolve, 500));
  picture = await shot(page);
  const uploads = await page.evaluate(() => vr360Movies.state()[0].uploads);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.ok(samePicture(picture, await shot(page)), 'a paused movie\'s picture changed');
  // Nothing new to show, nothing uploaded (the app draws many frames meanwhile).
  assert.equal(await page.evaluate(() => vr360Movies.state()[0].uploads), uploads);
  assert.ok(showsMovie(picture), 'the paused picture is not the movie\'s');

  // J skips back (to the start here): paused, the sphere shows the frame found there, and stays.
  await page.keyboard.press('KeyJ');
  await moving(page, log, picture, 'the frame at the start');
  await new Promise((resolve) => setTimeout(resolve, 500));
  picture = await shot(page);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.ok(samePicture(picture, await shot(page)), 'the movie played on after a skip while paused');
  assert.equal(await page.evaluate(() => vr360Movies.state()[0].paused), true);

  await page.keyboard.press('Space');
  await moving(page, log, picture, 'the picture moving again');
  assert.equal(exitCode(log), null, log.join('\n'));
  await page.close();
});

// A phone saving power refuses even a muted movie before the user's first gesture; Chromium has
// no such setting, so the page's play() is made to refuse as such a phone's does.
test('where no movie may start before a gesture, it shows its first frame and the first key starts it', async () => {
  const {page, log} = await openScript('gesture.txt', [`movie ${streamUrl('movie.mp4')}`, 'wait 600'], '',
    (page) => page.evaluateOnNewDocument(() => {
      const play = HTMLMediaElement.prototype.play;
      HTMLMediaElement.prototype.play = function () {
        if (!navigator.userActivation.hasBeenActive) {
          return Promise.reject(new DOMException('no gesture yet', 'NotAllowedError'));
        }
        return play.call(this);
      };
    }));
  await scriptAt(log, 2);
  await until('the wait for a tap', log, () => log.some((line) => /allows playback only after a tap/.test(line)));
  // The first frame is on view, standing still until the gesture.
  const picture = await movieShown(page, log);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.ok(samePicture(picture, await shot(page)), 'the movie played before the gesture');
  assert.equal(await page.evaluate(() => vr360Movies.state()[0].paused), true);
  await page.keyboard.press('KeyX');
  await moving(page, log, picture);
  assert.equal(await page.evaluate(() => vr360Movies.state()[0].muted), false);
  await page.close();
});

test('the content list\'s stream button plays the catalogue\'s movie', async () => {
  const card = 'ListItem[0]/ListItemBackgroundGradation/';
  const {page, log} = await openScript('catalogue.txt', [
    'until scene Menu 60', 'click StartBtn', 'until scene ChannelList 60', 'until ListItem 60', 'pictures 60',
    `gaze ${card}Thumbnail`, 'until scene ContentList 60', 'until ListItem 60', 'pictures 60',
    `gaze ${card}StreamingPlayButton`, 'until scene MoviePlayer 60', 'until BottomControlBG/PlayControlButton 60',
    'wait 600',
  ], `--backend ${pageUrl} --app-key ${kAppKey}`);
  // The app starts in the viewer mode: the movie is drawn once for each eye, the view where the
  // last gaze left it.
  await scriptAt(log, 13);
  await until('the movie in both eyes', log, async () => showsMovieInBothEyes(await shot(page)));
  await page.close();
});

test('a movie that reaches its end starts over', async () => {
  const {page, log} = await openScript('loop.txt', [
    `movie ${streamUrl('movie.mp4')}`,
    'until BottomControlBG/PlayControlButton 60',
    'wait 600',
  ]);
  await scriptAt(log, 3);
  await watchForStartOver(page);
  // L skips 10 s ahead, kept short of the end of the 8 s movie.
  await page.keyboard.press('KeyL');
  await until('the skip near the end', log, () => startOverSeen(page, 'nearEnd'));
  await until('the movie from its start again', log, () => startOverSeen(page, 'startedOver'));
  await moving(page, log, await movieShown(page, log));
  assert.ok(!log.some((line) => /cannot play/.test(line)), log.join('\n'));
  assert.equal(exitCode(log), null, log.join('\n'));
  await page.close();
});

// An installed movie: a file of the app's data directory, written into its file system before
// the app starts (as an install leaves it there).
function openWithInstalledMovie(name, lines) {
  return openScript(name, lines, '--data-dir /movie-test', (page) => page.evaluateOnNewDocument((movieUrl) => {
    let module;
    Object.defineProperty(window, 'Module', {
      configurable: true,
      get: () => module,
      set: (value) => {
        module = value;
        module.preRun.push(() => {
          addRunDependency('installed movie');
          fetch(movieUrl).then((reply) => reply.arrayBuffer()).then((bytes) => {
            FS.mkdirTree('/movie-test/Downlords/c1');
            FS.writeFile('/movie-test/Downlords/c1/movie.mp4', new Uint8Array(bytes));
            removeRunDependency('installed movie');
          });
        });
      },
    });
  }, streamUrl('movie.mp4')));
}

// An HLS stream from the server's playlist folder: where the browser plays HLS itself (Chromium
// and Safari do), it plays, skips ahead and starts over; elsewhere the error alert says why.
test('an HLS stream plays where the browser plays HLS, and says why where it does not', async () => {
  const {page, log} = await openScript('hls.txt', [
    `movie ${streamUrl('live/master.m3u8')}`,
    'wait 600',
  ]);
  const playsHls = await page.evaluate(() => document.createElement('video').canPlayType('application/vnd.apple.mpegurl') !== '');
  if (!playsHls) {
    await until('the error alert', log, () => log.some((line) => /this browser does not play HLS streams/.test(line)));
    await page.close();
    return;
  }
  await until('the first frame', log, () => page.evaluate(() => vr360Movies.state()[0]?.time > 0.2));
  await moving(page, log, await movieShown(page, log));
  await watchForStartOver(page);
  await page.keyboard.press('KeyL');
  await until('the skip near the end', log, () => startOverSeen(page, 'nearEnd'));
  await until('the stream from its start again', log, () => startOverSeen(page, 'startedOver'));
  assert.ok(!log.some((line) => /cannot play|does not play HLS/.test(line)), log.join('\n'));
  await page.close();
});

test('an installed movie plays from the app\'s data directory', async () => {
  const {page, log} = await openWithInstalledMovie('installed.txt', [
    'movie file:///movie-test/Downlords/c1/movie.mp4',
    'until BottomControlBG/PlayControlButton 60',
    'wait 600',
  ]);
  await scriptAt(log, 3);
  await moving(page, log, await movieShown(page, log));
  await page.close();
});

test('an installed movie that is missing shows the error alert', async () => {
  const {page, log} = await openWithInstalledMovie('installed-missing.txt', [
    'movie file:///movie-test/Downlords/c1/other.mp4',
    'until AlertObject/PlayErrorAlert 60',
    'expect log the installed file is missing',
    'quit',
  ]);
  await until('the script\'s end', log, () => exitCode(log) !== null);
  assert.equal(exitCode(log), 0, log.join('\n'));
  await page.close();
});

// What cannot be played ends in the player's error alert, with the reason in the log.
const kBroken = [
  {name: 'a file that is no movie', url: () => streamUrl('broken.mp4'),
    reason: 'this browser cannot play the movie\'s format or codec'},
  {name: 'a movie the server does not have', url: () => streamUrl('missing.mp4'), reason: 'the server answered HTTP 404'},
  // Nothing listens on the discard port of the loopback.
  {name: 'a stream that cannot be reached', url: () => 'https://127.0.0.1:9/movie.mp4',
    reason: 'the stream cannot be reached'},
  {name: 'a stream that sends nothing', url: () => `https://127.0.0.1:${silentServer.address().port}/movie.mp4`,
    reason: 'network timeout'},
];

for (const [i, broken] of kBroken.entries()) {
  test(`${broken.name} shows the error alert`, async () => {
    const {page, log} = await openScript(`broken-${i}.txt`, [
      `movie ${broken.url()}`,
      'until AlertObject/PlayErrorAlert 60',
      'expect missing AlertObject/LoadingAlert',
      'expect exists PlayErrorAlert/CloseButton',
      'expect missing PlayControlButton',
      `expect log ${broken.reason}`,
      'quit',
    ]);
    await until('the script\'s end', log, () => exitCode(log) !== null);
    assert.equal(exitCode(log), 0, log.join('\n'));
    await page.close();
  });
}
