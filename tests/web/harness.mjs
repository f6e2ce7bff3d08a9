// The browser harness of vr360's web build: Debian's chromium, headless (WebGL2 on SwiftShader),
// driven through the DevTools protocol with puppeteer-core, loads the page from a real
// vr360-server on loopback over HTTPS. The certificate is made here, by a test authority that
// the browser trusts through an NSS database in a temporary HOME: service workers refuse pages
// with certificate errors, so no error may be ignored. When the server has no HTTPS of its own,
// the real nginx (vr360-server nginx-config --tls-cert) stands in front of it.
//
//   node tests/web/harness.mjs --build BUILD_DIR [--web-app DIR] [--via-nginx] [--keep]
//
// --via-nginx puts the real nginx (nginx-config --tls-cert) in front even when serve has HTTPS.
//
// With --web-app DIR it serves that browser build of the app instead (scripts/stage-web-app.sh
// makes it ready) and checks that its page starts isolated and draws its first frame.
//
// Without --web-app it serves the harness's own page (tests/web/page) with the page glue,
// service worker and manifest of BUILD_DIR/assets/web, and checks: the isolation headers on the
// network's and on the service worker's replies (crossOriginIsolated, a thread on shared
// memory), WebGL2 drawn and seen on a screenshot, the page's settings from the server, the back
// button as the app's back key, Storage.overrideQuotaForOrigin, and, with the server stopped, a
// reload answered by the service worker. Each check prints "ok - ..."; the first failure ends the
// run with exit code 1; 77 means the machine lacks what the harness needs (no test ran).
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {HttpsSite} from './https-site.mjs';
import {decodePng, pixelAt} from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
};
const buildDir = path.resolve(option('--build', path.join(here, '..', '..', 'build')));
const keep = args.includes('--keep');
const chromiumPath = option('--chromium', '/usr/bin/chromium');
const APP_KEY = 'HarnessKey0123456789abcdefghijkl';
const LIMIT_MS = 60000;
const appMode = option('--web-app', null) !== null;

const viaNginx = args.includes('--via-nginx');
let site = null;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vr360-web-'));
// nginx's workers (another user when it starts as root) read the served folders in it.
fs.chmodSync(scratch, 0o755);
let browser = null;

function skip(reason) {
  console.log('skip - ' + reason);
  process.exit(77);
}

async function cleanUp() {
  if (browser) await browser.close().catch(() => {});
  if (site) await site.stop();
  if (!keep) fs.rmSync(scratch, {recursive: true, force: true});
}

async function fail(message) {
  console.log('not ok - ' + message);
  if (site) console.log(site.logs());
  await cleanUp();
  process.exit(1);
}

function ok(message) {
  console.log('ok - ' + message);
}

async function check(condition, message, detail) {
  if (!condition) await fail(message + (detail !== undefined ? ': ' + JSON.stringify(detail) : ''));
  ok(message);
}

async function waitUntil(predicate, what, limit = LIMIT_MS) {
  const start = Date.now();
  while (Date.now() - start < limit) {
    if (await predicate()) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await fail('timed out waiting for ' + what);
}

// The web app folder the harness serves: the staged browser parts and its own page.
function makeWebApp() {
  const parts = path.join(buildDir, 'assets', 'web');
  if (!fs.existsSync(path.join(parts, 'sw.js'))) throw new Error('no staged web parts in ' + parts + ' (build first)');
  const web = path.join(scratch, 'web');
  fs.cpSync(parts, web, {recursive: true});
  fs.cpSync(path.join(here, 'page'), web, {recursive: true});
  const files = [];
  const walk = (dir, prefix) => {
    for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
      const name = prefix + entry.name;
      if (entry.isDirectory()) walk(path.join(dir, entry.name), name + '/');
      else if (!/\.(br|gz)$/.test(name) && name !== 'sw.js' && name !== 'precache.json') files.push(name);
    }
  };
  walk(web, '');
  fs.writeFileSync(path.join(web, 'precache.json'), JSON.stringify(files.sort()));
  return web;
}

function makeSite() {
  const catalogue = path.join(scratch, 'site');
  fs.mkdirSync(catalogue, {recursive: true});
  fs.writeFileSync(path.join(catalogue, 'catalogue.json'), JSON.stringify({channels: [
    {channel_id: '1', title: 'Harness', disp_order: '1', contents: []}]}));
  return catalogue;
}

// A copy of the browser build at `dir`, made ready as scripts/stage-web-app.sh makes it for
// serving (the page's parts linked, the service worker's list), without compressing.
function stageApp(dir) {
  const web = path.join(scratch, 'app');
  fs.cpSync(dir, web, {recursive: true});
  const staged = spawnSync('bash', [path.join(here, '..', '..', 'scripts', 'stage-web-app.sh'), web],
                           {encoding: 'utf8', env: {...process.env, BUILD_DIR: buildDir, VR360_WEB_COMPRESS: 'OFF'}});
  if (staged.status !== 0) throw new Error('stage-web-app.sh failed: ' + staged.stderr + staged.stdout);
  return web;
}

// The app's own page (a browser build's folder, made ready by scripts/stage-web-app.sh): it
// starts isolated and draws its Menu; its service worker installs it; its script driver goes to
// the catalogue's channel list; and with the server stopped the page starts again from the
// service worker to its Menu.
async function checkApp(page, served, web, consoleLines) {
  const reply = await page.goto(served.url, {waitUntil: 'load', timeout: LIMIT_MS});
  await check(reply && reply.status() === 200, 'the app\'s page loads over HTTPS', reply?.status());
  await check(reply.headers()['cross-origin-embedder-policy'] === 'require-corp' &&
              await page.evaluate(() => self.crossOriginIsolated === true), 'the app\'s page is cross-origin isolated');
  await waitForMenu(page, consoleLines, 'the app draws its Menu');

  // Installed: the service worker keeps the app, and with every server stopped it starts again.
  await waitUntil(() => page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return !!(registration && registration.active && registration.active.state === 'activated');
  }), 'the app\'s service worker to activate');
  ok('the app\'s service worker registers and activates');

  // The app's own script driver in the page: from the Menu to the channel list of the catalogue
  // at the page's origin, each line reported on the console, and the run's end.
  const journey = ['expect scene Menu', 'click StartBtn', 'until scene ChannelList', 'until ListItem',
                   'expect text ListItem[0]/ListItemBackgroundGradation/Title Harness', 'quit'];
  fs.writeFileSync(path.join(web, 'journey.txt'), journey.join('\n') + '\n');
  const from = consoleLines.length;
  await page.goto(served.url + '?script=journey.txt&args=' +
                  encodeURIComponent('--backend ' + served.url + ' --app-key ' + APP_KEY),
                  {waitUntil: 'load', timeout: LIMIT_MS});
  await waitUntil(() => consoleLines.slice(from).some((line) => line.startsWith('vr360: exit ')),
                  'the script\'s end ("vr360: exit N")', 2 * LIMIT_MS);
  const run = consoleLines.slice(from);
  const reported = run.filter((line) => line.startsWith('script: line '));
  await check(run.includes('vr360: exit 0') &&
              JSON.stringify(reported) === JSON.stringify(journey.map((line, i) => `script: line ${i + 1}: ${line}`)),
              'the app\'s script goes from the Menu to the catalogue\'s channel list', run.slice(-20));

  await site.stop();
  await page.goto(served.url, {waitUntil: 'load', timeout: LIMIT_MS});
  const offline = await page.reload({waitUntil: 'load', timeout: LIMIT_MS});
  await check(offline && offline.status() === 200 && offline.fromServiceWorker() &&
              await page.evaluate(() => self.crossOriginIsolated === true),
              'with the server stopped, the service worker answers the app\'s page, isolated', offline?.status());
  await waitForMenu(page, consoleLines, 'offline, the app starts to its Menu');
}

// Waits for the Menu on screenshots: the dark background at the corners, the accent blue of
// the title and the Start button, and more than a few colours in all.
async function waitForMenu(page, consoleLines, what) {
  const start = Date.now();
  const shotFile = path.join(scratch, 'menu.png');
  let seen = {};
  while (Date.now() - start < 2 * LIMIT_MS) {
    const shot = decodePng(await page.screenshot({type: 'png', path: shotFile}));
    const colours = new Set();
    let accent = 0;
    for (let y = 0; y < shot.height; y += 8) {
      for (let x = 0; x < shot.width; x += 8) {
        const [r, g, b] = pixelAt(shot, x, y);
        colours.add(r + ',' + g + ',' + b);
        if (b > 200 && r < 90 && g > 100) accent += 1;
      }
    }
    const dark = [[2, 2], [shot.width - 3, 2], [2, shot.height - 3], [shot.width - 3, shot.height - 3]]
      .every(([x, y]) => pixelAt(shot, x, y).every((value) => value < 70));
    seen = {colours: colours.size, accent, dark};
    if (seen.colours > 8 && seen.accent > 10 && seen.dark) break;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  await check(seen.colours > 8 && seen.accent > 10 && seen.dark,
              what + ' (' + (Date.now() - start) + ' ms after load' + (keep ? '; ' + shotFile : '') + ')',
              {...seen, console: consoleLines.slice(-20)});
}

async function main() {
  if (!fs.existsSync(chromiumPath)) skip('no chromium at ' + chromiumPath);
  for (const tool of ['openssl', 'certutil']) {
    if (spawnSync('sh', ['-c', 'command -v ' + tool]).status !== 0) skip(tool + ' is not installed');
  }
  let puppeteer;
  try {
    puppeteer = (await import('puppeteer-core')).default;
  } catch (error) {
    skip('puppeteer-core is not installed (npm ci in tests/web)');
  }
  site = new HttpsSite({buildDir, scratch});
  const web = appMode ? stageApp(path.resolve(option('--web-app'))) : makeWebApp();
  let url;
  try {
    url = await site.start({catalogue: makeSite(), webApp: web, appKey: APP_KEY, viaNginx});
  } catch (error) {
    if (/not installed/.test(error.message)) skip(error.message);
    await fail(error.message);
  }
  const served = {url};
  ok('serving over HTTPS at ' + url + (viaNginx ? ' (nginx in front)' : ''));
  browser = await site.launchBrowser(puppeteer, {chromium: chromiumPath, protocolTimeout: LIMIT_MS});
  const page = await browser.newPage();
  await page.setViewport({width: 412, height: 915});
  const consoleLines = [];
  page.on('console', (message) => consoleLines.push(message.text()));

  if (appMode) {
    await checkApp(page, served, web, consoleLines);
    await cleanUp();
    console.log('harness: all checks of the app passed');
    return;
  }
  const first = await page.goto(served.url, {waitUntil: 'load', timeout: LIMIT_MS});
  await check(first && first.status() === 200, 'the page loads over HTTPS with the trusted certificate', first?.status());
  const headers = first.headers();
  await check(headers['cross-origin-opener-policy'] === 'same-origin' &&
              headers['cross-origin-embedder-policy'] === 'require-corp',
              'the network reply carries the isolation headers', headers);
  await waitUntil(() => page.evaluate(() => window.harness && window.harness.ready), 'the page to start');
  let state = await page.evaluate(() => window.harness);
  await check(state.isolated, 'the page is cross-origin isolated', state);
  await check(state.sharedMemory, 'a worker writes into shared memory', state);
  await check(state.webgl2, 'WebGL2 is there (' + state.renderer + ')', state);
  await check(state.appKey === APP_KEY && state.catalogueUrl === served.url,
              'the page gets its key and finds its catalogue at its own origin', state);

  const shot = decodePng(await page.screenshot({type: 'png', clip: {x: 0, y: 0, width: 64, height: 64}}));
  const [r, g, b] = pixelAt(shot, 32, 32);
  await check(r < 16 && Math.abs(g - 128) < 16 && b > 239, 'the WebGL2 frame shows on a screenshot', [r, g, b]);

  const catalogue = await page.evaluate(async (key) => {
    const reply = await fetch('/api/channels', {headers: {'X-MOBILE-APPLICATION': key}});
    return {status: reply.status, body: await reply.json()};
  }, state.appKey);
  await check(catalogue.status === 200 && catalogue.body.channels[0].title === 'Harness',
              'the catalogue answers the page with its key', catalogue);

  // Viewer mode on a tap: fullscreen (the landscape lock is refused by a desktop browser and
  // logged), and the motion sensors that the first tap asked for turn the head.
  await page.click('#view');
  await waitUntil(() => page.evaluate(() => document.fullscreenElement !== null), 'fullscreen in viewer mode');
  ok('viewer mode on a tap goes fullscreen');
  const sensors = await page.createCDPSession();
  await sensors.send('DeviceOrientation.setDeviceOrientationOverride', {alpha: 90, beta: 45, gamma: -10});
  await waitUntil(() => page.evaluate(() => {
    const pose = vr360Web.headPose();
    return pose !== null && pose.alpha === 90 && pose.beta === 45 && pose.gamma === -10;
  }), 'the device orientation to reach the page');
  ok('the device orientation reaches the page\'s head pose');
  await sensors.send('DeviceOrientation.clearDeviceOrientationOverride');
  await page.evaluate(() => vr360Web.leaveViewerMode());
  await waitUntil(() => page.evaluate(() => document.fullscreenElement === null), 'fullscreen to end');
  ok('leaving viewer mode leaves fullscreen');

  // The back button as the app's back key: one history entry per scene. The app's own steps
  // back over several entries (one traversal) do not reach it, and the next back does.
  await page.evaluate(() => vr360Web.setSceneDepth(3));
  await page.goBack();
  await waitUntil(() => page.evaluate(() => window.harness.backs === 1), 'the back step to reach the app');
  await page.evaluate(() => vr360Web.setSceneDepth(0));
  await waitUntil(() => page.evaluate(() => history.state === null || history.state.vr360Depth === 0),
                  'the app\'s own steps back');
  await page.evaluate(() => vr360Web.setSceneDepth(1));
  await page.goBack();
  await waitUntil(() => page.evaluate(() => window.harness.backs === 2), 'the back step after the app\'s own');
  state = await page.evaluate(() => ({backs: window.harness.backs, depth: vr360Web.sceneDepth()}));
  await check(state.backs === 2 && state.depth === 0,
              'the browser\'s back reaches the app each time, the app\'s own steps back do not', state);

  await waitUntil(() => page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return !!(registration && registration.active && registration.active.state === 'activated');
  }), 'the service worker to activate');
  ok('the service worker registers and activates');
  const controlled = await page.reload({waitUntil: 'load', timeout: LIMIT_MS});
  await waitUntil(() => page.evaluate(() => window.harness && window.harness.ready), 'the page to start again');
  state = await page.evaluate(() => ({...window.harness, controlled: !!navigator.serviceWorker.controller}));
  await check(state.controlled && controlled.fromServiceWorker() && state.isolated && state.sharedMemory,
              'the service worker answers the page online, isolated', state);

  // A new build in the folder replaces the old one at the next load, service worker or not.
  const indexFile = path.join(web, 'index.html');
  fs.writeFileSync(indexFile, fs.readFileSync(indexFile, 'utf8').replace('<title>vr360 harness page</title>',
                                                                      '<title>vr360 harness page, new build</title>'));
  await page.reload({waitUntil: 'load', timeout: LIMIT_MS});
  await waitUntil(() => page.evaluate(() => window.harness && window.harness.ready), 'the new build to start');
  const title = await page.title();
  await check(title === 'vr360 harness page, new build', 'a new build replaces the stored one at the next load', title);

  const askCatalogue = () => page.evaluate(async (key) => {
    try {
      const reply = await fetch('/api/channels', {headers: {'X-MOBILE-APPLICATION': key}});
      return {status: reply.status, title: (await reply.json()).channels[0].title};
    } catch (error) {
      return {error: String(error)};
    }
  }, APP_KEY);
  const online = await askCatalogue();
  await check(online.status === 200 && online.title === 'Harness', 'the catalogue answers through the service worker',
              online);

  // A storage quota set through the DevTools protocol, as the app's quota tests need: the same
  // write of 8 MB is stored before and refused under a quota of 3 MB.
  const origin = new URL(served.url).origin;
  const session = await page.createCDPSession();
  const writeEightMegabytes = () => page.evaluate(async () => {
    try {
      const cache = await caches.open('vr360-harness-quota');
      await cache.put('/quota-probe', new Response(new Uint8Array(8 * 1024 * 1024)));
      return 'stored';
    } catch (error) {
      return error.name;
    } finally {
      await caches.delete('vr360-harness-quota');
    }
  });
  const before = await writeEightMegabytes();
  await session.send('Storage.overrideQuotaForOrigin', {origin, quotaSize: 3 * 1024 * 1024});
  const under = await writeEightMegabytes();
  await session.send('Storage.overrideQuotaForOrigin', {origin});
  await check(before === 'stored' && under === 'QuotaExceededError',
              'Storage.overrideQuotaForOrigin: a write past the quota it sets is refused', {before, under});

  // Offline: every server stopped, the page starts from its service worker.
  await site.stop();
  const offline = await page.reload({waitUntil: 'load', timeout: LIMIT_MS});
  await waitUntil(() => page.evaluate(() => window.harness && window.harness.ready), 'the page to start offline');
  state = await page.evaluate(async () => {
    const reply = await fetch('./');
    return {...window.harness, coep: reply.headers.get('Cross-Origin-Embedder-Policy'),
            coop: reply.headers.get('Cross-Origin-Opener-Policy')};
  });
  await check(offline && offline.status() === 200 && offline.fromServiceWorker(),
              'with the server stopped, the service worker answers the page', offline?.status());
  await check(state.isolated && state.sharedMemory && state.coep === 'require-corp' && state.coop === 'same-origin',
              'the service worker\'s replies carry the isolation headers, so threads start offline', state);
  await check(state.appKey === APP_KEY, 'the page\'s settings come from the stored copy offline', state);
  const stored = await askCatalogue();
  await check(stored.status === 200 && stored.title === 'Harness', 'offline, the catalogue last seen answers', stored);
  const errors = consoleLines.filter((line) => /error/i.test(line) && !/vr360-web:/.test(line));
  await check(errors.length === 0, 'the page logs no error', errors);
  await cleanUp();
  console.log('harness: all checks passed');
}

process.on('unhandledRejection', (error) => fail('unexpected: ' + (error && error.stack || error)));
main().catch((error) => fail('unexpected: ' + (error && error.stack || error)));
