// A page served as a phone gets it, for the browser tests: the real vr360-server on loopback
// over HTTPS (serve --tls-cert; the real nginx from nginx-config --tls-cert in front when the
// server has no HTTPS of its own), with a certificate signed by a test authority made here, and
// Debian's chromium headless (WebGL2 on SwiftShader) trusting that authority through an NSS
// database in a temporary HOME: service workers refuse pages with certificate errors, so no
// error is ignored.
//
//   const site = new HttpsSite({buildDir, scratch});
//   const url = await site.start({catalogue: DIR, webApp: DIR, appKey: KEY});
//   const browser = await site.launchBrowser();
//   ...
//   await site.stop();        // the servers (the page may go on from its service worker)
//   site.logs()               // what the servers wrote, for a failure's message
//
// Threads: node's one; every call is awaited in turn.
import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

function run(program, argv) {
  const result = spawnSync(program, argv, {encoding: 'utf8'});
  if (result.status !== 0) throw new Error(program + ' ' + argv.join(' ') + ' failed: ' + result.stderr + result.stdout);
  return result.stdout;
}

function running(child) {
  return child.exitCode === null && child.signalCode === null;
}

function waitForExit(child) {
  if (!running(child)) return Promise.resolve();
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

export class HttpsSite {
  // `scratch`: a directory of the test's own, which nginx's workers (another user when it starts
  // as root) can enter.
  constructor({buildDir, scratch}) {
    this.server = path.join(buildDir, 'server', 'vr360-server');
    this.scratch = scratch;
    this.children = [];
    this.serving = [];
    this.certificates = this.makeCertificates();
    this.home = this.makeHome();
  }

  // The test authority, and a certificate of 127.0.0.1 and localhost that it signs.
  makeCertificates() {
    const ca = path.join(this.scratch, 'ca'), leaf = path.join(this.scratch, 'server');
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
  makeHome() {
    const home = path.join(this.scratch, 'home');
    const db = path.join(home, '.pki', 'nssdb');
    fs.mkdirSync(db, {recursive: true});
    run('certutil', ['-N', '-d', 'sql:' + db, '--empty-password']);
    run('certutil', ['-A', '-d', 'sql:' + db, '-n', 'vr360 test authority', '-t', 'C,,', '-i', this.certificates.ca]);
    return home;
  }

  // vr360-server serve, its "listening on URL" line awaited; the URL is null when it exits first.
  async startServer(catalogue, webApp, appKey, extra) {
    const child = spawn(this.server, ['serve', catalogue, '--port', '0', '--app-key', appKey, '--web-app', webApp,
                                      ...extra], {stdio: ['ignore', 'pipe', 'pipe']});
    child.name = 'vr360-server';
    child.log = '';
    this.children.push(child);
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

  // Serves `catalogue` and the web app `webApp` over HTTPS; resolves to the page's URL.
  async start({catalogue, webApp, appKey, viaNginx = false}) {
    const {cert, key} = this.certificates;
    if (!viaNginx) {
      const direct = await this.startServer(catalogue, webApp, appKey, ['--tls-cert', cert, '--tls-key', key]);
      if (direct.url && direct.url.startsWith('https://')) {
        this.serving = [direct.child];
        return direct.url;
      }
      if (direct.url) direct.child.kill('SIGTERM');
      await waitForExit(direct.child);
      this.children.splice(this.children.indexOf(direct.child), 1);
    }
    if (!fs.existsSync('/usr/sbin/nginx')) throw new Error('vr360-server has no HTTPS and nginx is not installed');
    const api = await this.startServer(catalogue, webApp, appKey, ['--trusted-proxy', '127.0.0.1']);
    if (!api.url) throw new Error('vr360-server did not start');
    const apiPort = new URL(api.url).port;
    const prefix = path.join(this.scratch, 'nginx');
    fs.mkdirSync(path.join(prefix, 'run'), {recursive: true});
    for (let attempt = 0; attempt < 5; ++attempt) {
      const port = await freePort();
      const config = run(this.server, ['nginx-config', catalogue, '--api', '127.0.0.1:' + apiPort, '--listen',
                                       '127.0.0.1:' + port, '--tls-cert', cert, '--tls-key', key, '--web-app', webApp]);
      const configFile = path.join(prefix, 'nginx.conf');
      fs.writeFileSync(configFile, config.slice(config.indexOf('# nginx in front')));
      const nginx = spawn('/usr/sbin/nginx', ['-p', path.join(prefix, 'run'), '-c', configFile, '-e',
                                              path.join(prefix, 'run', 'error.log'), '-g', 'daemon off;'],
                          {stdio: ['ignore', 'ignore', 'pipe']});
      nginx.name = 'nginx';
      nginx.log = '';
      nginx.stderr.on('data', (chunk) => { nginx.log += chunk; });
      this.children.push(nginx);
      const start = Date.now();
      while (Date.now() - start < 10000 && running(nginx) && !(await portOpen(port))) {
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      if (running(nginx) && await portOpen(port)) {
        this.serving = [nginx, api.child];
        return 'https://127.0.0.1:' + port + '/';
      }
      nginx.kill('SIGTERM');
      await waitForExit(nginx);
    }
    throw new Error('nginx did not start');
  }

  // Debian's chromium, headless, WebGL2 on SwiftShader, trusting the test authority.
  async launchBrowser(puppeteer, {chromium = '/usr/bin/chromium', args = [], protocolTimeout = 60000} = {}) {
    return puppeteer.launch({
      executablePath: chromium,
      headless: true,
      userDataDir: path.join(this.scratch, 'profile'),
      env: {...process.env, HOME: this.home},
      args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', ...args],
      protocolTimeout,
    });
  }

  // Stops the servers (SIGTERM) and waits for them.
  async stop() {
    for (const child of this.children) if (running(child)) child.kill('SIGTERM');
    await Promise.all(this.children.map(waitForExit));
  }

  logs() {
    return this.children.map((child) => '--- ' + child.name + '\n' + child.log.slice(-4000)).join('\n');
  }
}
