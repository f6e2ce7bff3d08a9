// The browser build's figures for bench/run: the page served as a phone gets it (the real
// vr360-server over HTTPS with a test authority's certificate, tests/web/https-site.mjs) and
// Debian's chromium headless (WebGL 2 on SwiftShader) driven through the DevTools protocol by the
// browser tests' puppeteer-core (npm ci in tests/web).
//
//   node bench/web-page.mjs --build BUILD --web-app WEBDIR --catalogue DIR MODE [--size WxH] [--seconds N]
//   node bench/web-page.mjs --script-of MODE    the app's script of MODE up to the measured frames
//
// Each run starts a server and a browser of its own, with an empty profile (a first visit).
// MODE, and the one line it prints:
//   start      "SECONDS BYTES": from the navigation's start to the console line that follows the
//              first Menu frame (the app's script driver: until scene Menu, frames 1), and what
//              came over the network until then (encoded: compressed where the server sent a
//              compressed form), the page's own files and the catalogue's;
//   idle       "CPU_SECONDS_PER_FRAME FRAMES": the idle Menu, for --seconds after it is drawn:
//              the CPU of every process of the browser (its page, GPU and network processes) over
//              the frames the page drew (animation frames);
//   idle-window  the idle Menu with no script, as a user has it (the app draws only the frames
//              that change): the CPU over the page's animation frames;
//   slideshow  the same in the slideshow player: the demo catalogue's "Start here" slideshow
//              installed from the Menu and showing its first photo (needs --catalogue of
//              vr360-server demo-content).
// --by-process (idle, slideshow) also prints each kind of the browser's processes' CPU a frame;
// --shot FILE keeps a screenshot of the measured view; --profile FILE takes DevTools' CPU profile of the page's main thread over the same time into
// FILE (open it in DevTools' Performance panel) and prints its functions by their own time.
// Threads: node's one; every step is awaited in turn.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const tests = path.join(here, '..', 'tests', 'web');
const {HttpsSite} = await import(path.join(tests, 'https-site.mjs'));
const puppeteer = createRequire(path.join(tests, 'package.json'))('puppeteer-core');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
};
const mode = args.find((arg, i) => !arg.startsWith('--') && (i === 0 || !args[i - 1].startsWith('--')));
const [width, height] = option('--size', '1280x720').split('x').map(Number);
const seconds = Number(option('--seconds', '10'));
const kAppKey = 'BenchKey0123456789abcdefghijklmno';
const kLimitMs = 300000;

// The slideshow from the Menu, as a person in the hand-held view reaches it.
const kCard = (index, part) => `ListItem[${index}]/ListItemBackgroundGradation/${part}`;
const kScripts = {
  start: ['until scene Menu 120', 'frames 1', 'quit'],
  idle: ['until scene Menu 120', 'frames 30', 'wait 100000'],
  // No script: the app as a user has it, drawing only frames that differ from the one shown.
  'idle-window': [],
  slideshow: ['until scene Menu 120', 'click OffVRTgl', 'click StartBtn', 'until scene ChannelList 120',
    'until ListItem 120', 'pictures 120', `tap ${kCard(0, 'Thumbnail')}`, 'until scene ContentList 120',
    'until ListItem 120', 'pictures 120', `tap ${kCard(1, 'ContentDLButton')}`, 'until scene SlideshowPlayer 300',
    'photo 120', 'frames 30', 'wait 100000'],
};

// CPU seconds of a process and every process below it (schedstat of each thread), in all and by
// the kind of process (chromium's --type=, "browser" for the first).
function treeCpu(root) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // gone
    }
  }
  let total = 0;
  const kinds = {};
  const walk = (pid) => {
    let kind = 'browser';
    try {
      const type = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' '));
      if (type) kind = type[1];
      if (kind === 'utility') {
        const name = /--utility-sub-type=([a-z_.]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
        if (name) kind = 'utility ' + name[1].split('.').pop();
      }
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        const ns = Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
        total += ns;
        kinds[kind] = (kinds[kind] || 0) + ns / 1e9;
      }
    } catch {
      // gone
    }
    for (const child of children.get(pid) || []) walk(child);
  };
  walk(root);
  return {total: total / 1e9, kinds};
}

// DevTools' CPU profile of the page's main thread since Profiler.start into `file` (open it in
// DevTools' Performance panel); prints its functions by their own time.
async function takeProfile(client, file, navigationAt = null) {
  const {profile: taken} = await client.send('Profiler.stop');
  fs.writeFileSync(file, JSON.stringify(taken));
  const own = new Map();
  const byId = new Map(taken.nodes.map((node) => [node.id, node]));
  taken.samples.forEach((id, i) => {
    const frame = byId.get(id).callFrame;
    const name = `${frame.functionName || '(anonymous)'} ${frame.url.split('/').pop()}`;
    own.set(name, (own.get(name) || 0) + (taken.timeDeltas[i + 1] || 0));
  });
  const all = [...own.values()].reduce((a, b) => a + b, 0);
  for (const [name, us] of [...own.entries()].sort((a, b) => b[1] - a[1]).slice(0, 25)) {
    console.error(`web-page: ${(100 * us / all).toFixed(1)} % (${(us / 1000).toFixed(0)} ms) ${name}`);
  }
  if (navigationAt === null) return;
  // From the navigation on, each 100 ms: how busy the main thread was, and with what most.
  const buckets = [];
  let at = taken.startTime;
  taken.samples.forEach((id, i) => {
    at += taken.timeDeltas[i] || 0;
    const slot = Math.floor((at / 1e6 - navigationAt) * 10);
    if (slot < 0) return;
    const frame = byId.get(id).callFrame;
    const name = frame.functionName || frame.url.split('/').pop() || '?';
    buckets[slot] ??= {busy: 0, names: new Map()};
    if (name === '(idle)') return;
    const us = taken.timeDeltas[i + 1] || 0;
    buckets[slot].busy += us;
    buckets[slot].names.set(name, (buckets[slot].names.get(name) || 0) + us);
  });
  buckets.forEach((bucket, slot) => {
    if (!bucket) return;
    const top = [...bucket.names.entries()].sort((a, b) => b[1] - a[1]).slice(0, 3).map(([n, us]) => `${n} ${(us / 1000).toFixed(0)}`);
    console.error(`web-page: ${slot * 100} ms: busy ${(bucket.busy / 1000).toFixed(0)} ms: ${top.join(', ')}`);
  });
}

async function main() {
  if (option('--script-of', null)) {
    // The script of a mode up to its measured frames, for the native app's runs.
    const lines = kScripts[option('--script-of')];
    if (!lines) throw new Error('--script-of: start, idle or slideshow');
    console.log(lines.filter((line) => !line.startsWith('wait ')).join('\n'));
    return;
  }
  if (!kScripts[mode]) throw new Error('mode: start, idle, idle-window or slideshow');
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vr360-bench-web-'));
  fs.chmodSync(scratch, 0o755);
  const site = new HttpsSite({buildDir: path.resolve(option('--build', 'build')), scratch});
  let browser;
  try {
    const web = path.resolve(option('--web-app', 'build-web/web'));
    fs.writeFileSync(path.join(web, `bench-${mode}.txt`), kScripts[mode].join('\n') + '\n');
    const url = await site.start({catalogue: path.resolve(option('--catalogue')), webApp: web, appKey: kAppKey});
    browser = await site.launchBrowser(puppeteer, {protocolTimeout: kLimitMs});
    const page = await browser.newPage();
    await page.setViewport({width, height});
    const client = await page.createCDPSession();
    await client.send('Network.enable');
    await client.send('Runtime.enable');
    let bytes = 0;
    let navigationAt = null;  // the page's request, on the DevTools clock (seconds)
    client.on('Network.requestWillBeSent', (event) => {
      if (navigationAt === null && event.type === 'Document') navigationAt = event.timestamp;
    });
    client.on('Network.loadingFinished', (event) => { bytes += event.encodedDataLength; });
    const lines = [];
    const waiters = [];
    client.on('Runtime.consoleAPICalled', (event) => {
      const text = event.args.map((arg) => arg.value ?? '').join(' ');
      lines.push({text, at: event.timestamp});
      for (const waiter of waiters) waiter();
    });
    const waitFor = (test, what) => new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no console line ${what}; the page printed:\n` +
        lines.slice(-20).map((line) => line.text).join('\n'))), kLimitMs);
      const check = () => {
        const seen = lines.find((line) => test(line.text));
        if (seen) {
          clearTimeout(timer);
          resolve(seen);
        }
      };
      waiters.push(check);
      check();
    });
    const profile = option('--profile', null);
    if (profile) {
      await client.send('Profiler.enable');
      await client.send('Profiler.setSamplingInterval', {interval: 500});
      if (mode === 'start') await client.send('Profiler.start');
    }
    if (mode === 'idle-window') {
      await page.goto(url);
    } else {
      await page.goto(`${url}?script=bench-${mode}.txt&args=` + encodeURIComponent(`--backend ${url} --app-key ${kAppKey}`));
    }
    if (mode === 'start') {
      const end = await waitFor((text) => text.startsWith('vr360: exit '), '"vr360: exit N"');
      if (end.text !== 'vr360: exit 0') throw new Error(end.text);
      const origin = await page.evaluate(() => performance.timeOrigin);
      // The network's events of the last replies may come after the console's line.
      await new Promise((resolve) => setTimeout(resolve, 1000));
      console.log(`${((end.at - origin) / 1000).toFixed(4)} ${bytes}`);
      if (profile) await takeProfile(client, profile, navigationAt);
      if (args.includes('--by-process')) {
        // Where the time went: each of the page's files, and the app's first console lines.
        const timings = await page.evaluate(() => performance.getEntriesByType('resource').map((entry) =>
          `${entry.name.split('/').pop()} ${entry.startTime.toFixed(0)}–${entry.responseEnd.toFixed(0)} ms`));
        for (const timing of timings) console.error('web-page: ' + timing);
        for (const line of lines.slice(0, 8)) console.error(`web-page: ${(line.at - origin).toFixed(0)} ms: ${line.text}`);
      }
      return;
    }
    const last = kScripts[mode].length;
    if (last > 0) {
      await waitFor((text) => text.startsWith(`script: line ${last}:`), `"script: line ${last}"`);
    } else {
      // Started, and a few seconds for the Menu to settle.
      const start = Date.now();
      while (!(await page.evaluate(() => self.Module && Module.calledRun === true)) && Date.now() - start < kLimitMs) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      await new Promise((resolve) => setTimeout(resolve, 5000));
    }
    const pid = browser.process().pid;
    await page.evaluate(() => {
      self.benchFrames = 0;
      const count = () => { ++self.benchFrames; requestAnimationFrame(count); };
      requestAnimationFrame(count);
    });
    if (profile) await client.send('Profiler.start');
    const cpu0 = treeCpu(pid);
    const frames0 = await page.evaluate(() => self.benchFrames);
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const frames1 = await page.evaluate(() => self.benchFrames);
    const cpu1 = treeCpu(pid);
    const failed = lines.find((line) => line.text.startsWith('vr360: exit '));
    if (failed) throw new Error('the run ended: ' + failed.text);
    const frames = Math.max(1, frames1 - frames0);
    if (option('--shot', null)) await page.screenshot({path: option('--shot')});
    console.log(`${((cpu1.total - cpu0.total) / frames).toFixed(6)} ${frames1 - frames0}`);
    if (args.includes('--by-process')) {
      const attributes = await page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        return {...canvas.getContext('webgl2').getContextAttributes(), width: canvas.width, height: canvas.height,
                ratio: devicePixelRatio};
      });
      console.error('web-page: the canvas: ' + JSON.stringify(attributes));
      for (const [kind, value] of Object.entries(cpu1.kinds)) {
        console.error(`web-page: ${kind}: ${(((value - (cpu0.kinds[kind] || 0)) / frames) * 1000).toFixed(2)} ms a frame`);
      }
    }
    if (profile) await takeProfile(client, profile);
  } finally {
    await browser?.close();
    await site.stop();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
}

main().then(() => process.exit(0), (error) => {
  console.error('web-page: ' + (error.stack || error));
  process.exit(1);
});
