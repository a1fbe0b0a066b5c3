'use strict';
// The page's tests drive Debian's chromium, headless, over its DevTools protocol: a static
// server of the site on 127.0.0.1 of their own, a browser with a fresh profile, and waits that
// look for a sign again and again until a time limit, which fails with what was awaited.
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const WebSocket = require('ws');  // Debian's node-ws

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

// Serves `root`; the names in `missing` answer 404 as if they were not there.
function serve(root, missing = []) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root) || missing.some((m) => name.endsWith(m)) ||
        !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, {'Content-Type': 'text/plain'});
      response.end('not here');
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({url: 'http://127.0.0.1:' + server.address().port + '/',
               close: () => new Promise((done) => server.close(done))});
    });
  });
}

// Resolves with the first match of `pattern` in what `stream` says, or fails after `ms`.
function firstMatch(stream, pattern, ms, what) {
  return new Promise((resolve, reject) => {
    let said = '';
    const timer = setTimeout(() => reject(new Error('no ' + what + ' within ' + ms + ' ms: ' + said)), ms);
    stream.on('data', (chunk) => {
      said += chunk;
      const m = said.match(pattern);
      if (m) {
        clearTimeout(timer);
        resolve(m);
      }
    });
  });
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
  }
  send(method, params) {
    return this.browser.send(method, params, this.sessionId);
  }
  // The value of a JavaScript expression in the page (promises awaited).
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', {expression, awaitPromise: true, returnByValue: true});
    if (r.exceptionDetails) throw new Error('in the page: ' + JSON.stringify(r.exceptionDetails));
    return r.result.value;
  }
  // Evaluates `expression` until it is true (then its value), or fails after `ms` naming
  // `what`; an expression that throws (the page still loading) counts as not yet.
  async waitFor(expression, ms, what) {
    const end = Date.now() + ms;
    for (;;) {
      let last;
      try {
        last = await this.evaluate(expression);
      } catch (e) {
        last = undefined;
      }
      if (last) return last;
      if (Date.now() > end) {
        let state;
        try {
          state = JSON.stringify(await this.evaluate('TumkaPage.stats()'));
        } catch (e) {
          state = e.message;
        }
        throw new Error('waited ' + ms + ' ms for ' + what + '; the page: ' + state);
      }
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  stats() {
    return this.evaluate('TumkaPage.stats()');
  }
  // A key pressed and let go, as a keyboard types it.
  async press(key, {code, text, modifiers = 0, keyCode} = {}) {
    const down = {type: text ? 'keyDown' : 'rawKeyDown', key, code: code || key, modifiers,
                  windowsVirtualKeyCode: keyCode || (key.length === 1 ? key.toUpperCase().charCodeAt(0) : 0)};
    if (text) down.text = text;
    await this.send('Input.dispatchKeyEvent', down);
    await this.send('Input.dispatchKeyEvent', {type: 'keyUp', key, code: code || key, modifiers});
  }
  async typeText(chars) {
    for (const c of chars) await this.press(c, {text: c, code: /[0-9]/.test(c) ? 'Digit' + c : 'Key' + c.toUpperCase()});
  }
  // Chooses `files` in the page's file input `selector`.
  async chooseFiles(selector, files) {
    const {root} = await this.send('DOM.getDocument', {});
    const {nodeId} = await this.send('DOM.querySelector', {nodeId: root.nodeId, selector});
    await this.send('DOM.setFileInputFiles', {nodeId, files});
  }
}

class Browser {
  // Chromium as the tests want it; `flags` are more of its switches.
  static async launch(flags = []) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tumka-chromium-'));
    const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile,
                  '--remote-debugging-port=0', '--window-size=800,640',
                  '--autoplay-policy=no-user-gesture-required'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const child = childProcess.spawn('chromium', args.concat(flags, ['about:blank']),
                                     {stdio: ['ignore', 'ignore', 'pipe']});
    const [, address] = await firstMatch(child.stderr, /DevTools listening on (ws:\/\/\S+)/, 30000,
                                         'DevTools address from chromium');
    const browser = new Browser(child, profile, new WebSocket(address));
    await new Promise((resolve, reject) => {
      browser.socket.once('open', resolve);
      browser.socket.once('error', reject);
    });
    return browser;
  }

  constructor(child, profile, socket) {
    this.child = child;
    this.profile = profile;
    this.socket = socket;
    this.nextId = 1;
    this.waiting = new Map();
    this.events = [];
    socket.on('message', (data) => {
      const m = JSON.parse(data);
      if (m.id && this.waiting.has(m.id)) {
        const {resolve, reject, method} = this.waiting.get(m.id);
        this.waiting.delete(m.id);
        if (m.error) reject(new Error(method + ': ' + m.error.message));
        else resolve(m.result);
      } else if (m.method) {
        this.events.push(m);
      }
    });
  }

  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, {resolve, reject, method});
      this.socket.send(JSON.stringify(message));
    });
  }

  // A new tab at `url`, its viewport 800 x 760 CSS pixels, one device pixel each: the
  // canvas then has room for 640 x 400 and 720 x 400 frames at one device pixel a dot.
  async open(url) {
    const {targetId} = await this.send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
    const page = new Page(this, sessionId);
    await page.send('Runtime.enable');
    await page.send('Page.enable');
    await page.send('Emulation.setDeviceMetricsOverride',
                    {width: 800, height: 760, deviceScaleFactor: 1, mobile: false});
    await page.send('Page.navigate', {url});
    return page;
  }

  async close() {
    const exited = new Promise((resolve) => this.child.once('exit', resolve));
    try {
      await this.send('Browser.close');
    } catch (e) {
      this.child.kill();
    }
    await exited;
    this.socket.terminate();
    fs.rmSync(this.profile, {recursive: true, force: true});
  }
}

// Runs `body(browser, site)` with a server of the page's site (or of `root`; `missing` names
// answer 404) and a browser of its own (`flags` more of its switches), and stops both however
// it ends.
async function withBrowser({flags = [], missing = [], root = process.env.TUMKA_SITE}, body) {
  const site = await serve(root, missing);
  const browser = await Browser.launch(flags);
  try {
    return await body(browser, site);
  } finally {
    await browser.close();
    await site.close();
  }
}

module.exports = {serve, Browser, withBrowser};
