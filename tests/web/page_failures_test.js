'use strict';
// What goes wrong is said on the page: a data file that did not load, one the show's loader
// refused, a browser without WebAssembly; and what the browser allows: the page opened as a
// file, and sound that may start only after a click.
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const test = require('node:test');
const {withBrowser} = require('./browser.js');
const {site, scratch} = require('./native.js');

const started = 'typeof TumkaPage === "object" && TumkaPage.stats().drawn > 0';

test('a data file that does not load is named on the page, and the show does not start', async () => {
  await withBrowser({missing: ['assets/pilo.lbm']}, async (browser, server) => {
    const page = await browser.open(server.url);
    await page.waitFor('typeof TumkaPage === "object" && TumkaPage.stats().state === "failed"',
                       30000, 'the failure');
    const stats = await page.stats();
    assert.strictEqual(stats.message, 'assets/pilo.lbm did not load (404 Not Found)');
    assert.strictEqual(stats.frames, 0);
  });
});

test('a data file the show\'s loader refuses is named on the page while the show goes on', async () => {
  const root = scratch('site');
  try {
    fs.cpSync(site, root, {recursive: true, filter: (f) => !f.includes('.build')});
    const picture = path.join(root, 'assets', 'naama.lbm');
    fs.writeFileSync(picture, fs.readFileSync(picture).subarray(0, 200));  // cut short
    await withBrowser({root}, async (browser, server) => {
      const page = await browser.open(server.url + '?keys=5Y');
      await page.waitFor('TumkaPage.stats().said.length > 0', 30000, 'the loader\'s refusal');
      const stats = await page.stats();
      assert.match(stats.message, /^\/assets\/naama\.lbm: /);
      assert.strictEqual(stats.state, 'show', 'the show goes on');
    });
  } finally {
    fs.rmSync(root, {recursive: true, force: true});
  }
});

test('a browser without WebAssembly is told so', async () => {
  await withBrowser({}, async (browser, server) => {
    const page = await browser.open('about:blank');
    await page.send('Page.addScriptToEvaluateOnNewDocument', {source: 'delete window.WebAssembly;'});
    await page.send('Page.navigate', {url: server.url});
    await page.waitFor('typeof TumkaPage === "object" && TumkaPage.stats().state === "failed"',
                       30000, 'the failure');
    assert.match((await page.stats()).message, /runs no WebAssembly/);
  });
});

test('the page opened as a file shows the menu, with the data inside the program', async () => {
  await withBrowser({}, async (browser) => {
    const page = await browser.open('file://' + path.join(site, 'index.html'));
    await page.waitFor(started, 30000, 'the menu');
    const stats = await page.stats();
    assert.strictEqual(stats.state, 'show');
    assert.strictEqual(stats.texture.width, 720);
    assert.deepStrictEqual(stats.said, []);
  });
});

test('where sound needs a click first, the show waits at a gate until the click', async () => {
  const flags = ['--autoplay-policy=document-user-activation-required'];
  await withBrowser({flags}, async (browser, server) => {
    const page = await browser.open(server.url + '?keys=5Y');
    await page.waitFor('TumkaPage.stats().gate', 30000, 'the gate');
    const waiting = await page.stats();
    assert.strictEqual(waiting.audioState, 'suspended');
    const {x, y} = await page.evaluate(
        '(() => { const r = document.getElementById("gate").getBoundingClientRect();' +
        ' return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()');
    for (const type of ['mousePressed', 'mouseReleased'])
      await page.send('Input.dispatchMouseEvent', {type, x, y, button: 'left', clickCount: 1});
    await page.waitFor('TumkaPage.stats().audioState === "running" && !TumkaPage.stats().gate',
                       10000, 'the sound after the click');
    await page.waitFor('TumkaPage.stats().audioPlayed > 1', 10000, 'the show going on');
    assert.ok(waiting.frames < 20, 'the show waited at the gate: ' + waiting.frames + ' frames');
  });
});
