// The browser harness of vr360's web build: Debian's chromium, headless (WebGL2 on SwiftShader),
// driven through the DevTools protocol with puppeteer-core, loads the page from a real
// vr360-server on loopback over HTTPS. The certificate is made here, by a test authority that
// the browser trusts through an NSS database in a temporary HOME: service workers refuse pages
// with certificate errors, so no error may be ignored. When the server has no HTTPS of its own,
// the real nginx (vr360-server nginx-config --tls-cert) stands in front of it.
//
//   node tests/web/harness.mjs --build BUILD_DIR [--web-app DIR] [--keep]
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
import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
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

const children = [];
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
  for (const child of children) stopChild(child);
  if (!keep) fs.rmSync(scratch, {recursive: true, force: true});
}

async function fail(message) {
  console.log('not ok - ' + message);
  for (const child of children) if (child.log) console.log('--- ' + child.name + '\n' + child.log.slice(-4000));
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

function run(program, argv, options = {}) {
  const result = spawnSync(program, argv, {encoding: 'utf8', ...options});
  if (result.status !== 0) throw new Error(program + ' ' + argv.join(' ') + ' failed: ' + result.stderr + result.stdout);
  return result.stdout;
}

function stopChild(child) {
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
}

function waitForExit(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => child.once('exit', resolve));
}

// A port on 127.0.0.1 that nothing listens on (bound once, then closed).
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

function portOpen(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

async function waitUntil(predicate, what, limit = LIMIT_MS) {
  const start = Date.now();
  while (Date.now() - start < limit) {
    if (await predicate()) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await fail('timed out waiting for ' + what);
}

// vr360-server serve, its "listening on URL" line awaited; null when it exits first.
async function startServer(site, web, extra) {
  const server = path.join(buildDir, 'server', 'vr360-server');
  const child = spawn(server, ['serve', site, '--port', '0', '--app-key', APP_KEY, '--web-app', web, ...extra],
                      {stdio: ['ignore', 'pipe', 'pipe']});
  child.name = 'vr360-server';
  child.log = '';
  children.push(child);
  child.stderr.on('data', (chunk) => { child.log += chunk; });
  const url = await new Promise((resolve) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /listening on (\S+)/.exec(out);
      if (match) resolve(match[1]);
    });
    child.once('exit', () => resolve(null));
  });
  return {child, url};
}

// The test authority, and a certificate of 127.0.0.1 and localhost that it signs.
function makeCertificates() {
  const ca = path.join(scratch, 'ca'), leaf = path.join(scratch, 'server');
  run('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', ca + '.key', '-out', ca + '.pem',
                  '-days', '2', '-subj', '/CN=vr360 test authority', '-addext', 'basicConstraints=critical,CA:TRUE',
                  '-addext', 'keyUsage=critical,keyCertSign,cRLSign']);
  run('openssl', ['req', '-newkey', 'rsa:2048', '-nodes', '-keyout', leaf + '.key', '-out', leaf + '.csr',
                  '-subj', '/CN=127.0.0.1']);
  fs.writeFileSync(leaf + '.ext', 'subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n' +
                                  'basicConstraints=CA:FALSE\n');
  run('openssl', ['x509', '-req', '-in', leaf + '.csr', '-CA', ca + '.pem', '-CAkey', ca + '.key', '-CAcreateserial',
                  '-out', leaf + '.pem', '-days', '2', '-extfile', leaf + '.ext']);
  return {ca: ca + '.pem', cert: leaf + '.pem', key: leaf + '.key'};
}

// A HOME whose NSS database trusts the test authority, as Chromium on Linux reads it.
function makeHome(caFile) {
  const home = path.join(scratch, 'home');
  const db = path.join(home, '.pki', 'nssdb');
  fs.mkdirSync(db, {recursive: true});
  run('certutil', ['-N', '-d', 'sql:' + db, '--empty-password']);
  run('certutil', ['-A', '-d', 'sql:' + db, '-n', 'vr360 test authority', '-t', 'C,,', '-i', caFile]);
  return home;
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
  const site = path.join(scratch, 'site');
  fs.mkdirSync(site, {recursive: true});
  fs.writeFileSync(path.join(site, 'catalogue.json'), JSON.stringify({channels: [
    {channel_id: '1', title: 'Harness', disp_order: '1', contents: []}]}));
  return site;
}

// HTTPS in front of the server: its own when it has one, or the real nginx.
async function serveOverHttps(site, web, certificates) {
  const direct = await startServer(site, web, ['--tls-cert', certificates.cert, '--tls-key', certificates.key]);
  if (direct.url && direct.url.startsWith('https://')) return {url: direct.url, stop: [direct.child]};
  if (direct.url) stopChild(direct.child);
  children.splice(children.indexOf(direct.child), 1);
  if (!fs.existsSync('/usr/sbin/nginx')) skip('vr360-server has no HTTPS and nginx is not installed');
  const api = await startServer(site, web, ['--trusted-proxy', '127.0.0.1']);
  if (!api.url) await fail('vr360-server did not start');
  const apiPort = new URL(api.url).port;
  const prefix = path.join(scratch, 'nginx');
  fs.mkdirSync(path.join(prefix, 'run'), {recursive: true});
  for (let attempt = 0; attempt < 5; ++attempt) {
    const port = await freePort();
    const config = run(path.join(buildDir, 'server', 'vr360-server'),
                       ['nginx-config', site, '--api', '127.0.0.1:' + apiPort, '--listen', '127.0.0.1:' + port,
                        '--tls-cert', certificates.cert, '--tls-key', certificates.key, '--web-app', web]);
    const configFile = path.join(prefix, 'nginx.conf');
    fs.writeFileSync(configFile, config.slice(config.indexOf('# nginx in front')));
    const nginx = spawn('/usr/sbin/nginx', ['-p', path.join(prefix, 'run'), '-c', configFile, '-e',
                                            path.join(prefix, 'run', 'error.log'), '-g', 'daemon off;'],
                        {stdio: ['ignore', 'ignore', 'pipe']});
    nginx.name = 'nginx';
    nginx.log = '';
    nginx.stderr.on('data', (chunk) => { nginx.log += chunk; });
    children.push(nginx);
    const start = Date.now();
    while (Date.now() - start < 10000 && nginx.exitCode === null && !(await portOpen(port))) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    if (nginx.exitCode === null && await portOpen(port)) {
      return {url: 'https://127.0.0.1:' + port + '/', stop: [nginx, api.child]};
    }
    stopChild(nginx);
  }
  await fail('nginx did not start');
}

// The app's own page (a browser build's folder, made ready by scripts/stage-web-app.sh): it
// starts isolated and draws its first Menu frame, a picture of more than one colour on the
// canvas, seen on screenshots.
async function checkApp(page, served, consoleLines) {
  const reply = await page.goto(served.url, {waitUntil: 'load', timeout: LIMIT_MS});
  await check(reply && reply.status() === 200, 'the app\'s page loads over HTTPS', reply?.status());
  await check(reply.headers()['cross-origin-embedder-policy'] === 'require-corp' &&
              await page.evaluate(() => self.crossOriginIsolated === true), 'the app\'s page is cross-origin isolated');
  const start = Date.now();
  let colours = 0;
  while (Date.now() - start < 2 * LIMIT_MS) {
    const shot = decodePng(await page.screenshot({type: 'png'}));
    const seen = new Set();
    for (let y = 0; y < shot.height; y += 16) {
      for (let x = 0; x < shot.width; x += 16) seen.add(pixelAt(shot, x, y).join(','));
    }
    colours = seen.size;
    if (colours > 8) break;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  await check(colours > 8, 'the app draws its first frame (' + colours + ' colours on a grid of the screenshot, ' +
              (Date.now() - start) + ' ms after load)', consoleLines.slice(-20));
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
  const certificates = makeCertificates();
  const home = makeHome(certificates.ca);
  const web = appMode ? path.resolve(option('--web-app')) : makeWebApp();
  const site = makeSite();
  const served = await serveOverHttps(site, web, certificates);
  ok('serving over HTTPS at ' + served.url);

  browser = await puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    userDataDir: path.join(scratch, 'profile'),
    env: {...process.env, HOME: home},
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
           '--disable-background-networking', '--disable-component-update'],
    protocolTimeout: LIMIT_MS,
  });
  const page = await browser.newPage();
  await page.setViewport({width: 412, height: 915});
  const consoleLines = [];
  page.on('console', (message) => consoleLines.push(message.text()));

  if (appMode) {
    await checkApp(page, served, consoleLines);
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

  // The back button as the app's back key: one history entry per scene.
  await page.evaluate(() => vr360Web.setSceneDepth(2));
  await page.goBack();
  await waitUntil(() => page.evaluate(() => window.harness.backs === 1), 'the back step to reach the app');
  await page.evaluate(() => vr360Web.setSceneDepth(0));
  await waitUntil(() => page.evaluate(() => history.state === null || history.state.vr360Depth === 0),
                  'the app\'s own steps back');
  state = await page.evaluate(() => ({backs: window.harness.backs, depth: vr360Web.sceneDepth()}));
  await check(state.backs === 1 && state.depth === 0,
              'the browser\'s back reaches the app once, the app\'s own steps back do not', state);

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
  for (const child of served.stop) stopChild(child);
  await Promise.all(served.stop.map(waitForExit));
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
