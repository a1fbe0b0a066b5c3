'use strict';
// The show in the page, in headless Chromium: the menu from the first frame, the page's keys,
// its canvas against the native program's pictures, and the whole show's trace and sound.
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const test = require('node:test');
const {withBrowser} = require('./browser.js');
const {scratch, wholeShow, native, nativeScreenshot} = require('./native.js');

const loaded = 'typeof TumkaPage === "object" && TumkaPage.stats().drawn > 0';

// The page's texture (the frame as drawn, enlarged by whole pixels) as raw RGBA.
async function texture(page) {
  const stats = await page.stats();
  const rgba = Buffer.from(await page.evaluate('TumkaPage.texturePixels()'), 'base64');
  return {width: stats.texture.width, height: stats.texture.height, rgba};
}

test('the page shows the menu in text mode, and keys typed on it start the show', async () => {
  await withBrowser({}, async (browser, site) => {
    const page = await browser.open(site.url);
    await page.waitFor(loaded, 30000, 'the first frame on the canvas');
    let stats = await page.stats();
    assert.strictEqual(stats.state, 'show');
    assert.deepStrictEqual(stats.texture, {width: 720, height: 400}, 'a text-mode frame');
    await page.waitFor('TumkaPage.stats().frames > 70', 30000, 'a second of the menu');
    stats = await page.stats();
    assert.strictEqual(stats.texture.width, 720, 'still the menu without a key');
    assert.strictEqual(stats.audioState, 'none', 'no sound before the rate is chosen');

    await page.typeText('5Y');
    await page.waitFor('TumkaPage.stats().texture.width === 640', 30000, 'the show in mode 13h');
    await page.waitFor('TumkaPage.stats().audioState === "running"', 30000, 'the sound');
    stats = await page.stats();
    assert.strictEqual(stats.audioRate, 21277, 'the card\'s rate for 21000 Hz, to the hertz');
  });
});

test('the query\'s rate answers the menu; a rate the menu has not is said', async () => {
  await withBrowser({}, async (browser, site) => {
    const page = await browser.open(site.url + '?rate=16000&keys=Y');
    await page.waitFor('TumkaPage.stats().audioState === "running"', 30000, 'the show\'s sound');
    assert.strictEqual((await page.stats()).audioRate, 16129, 'the card\'s rate for 16000 Hz');
    const other = await browser.open(site.url + '?rate=12345');
    await other.waitFor(loaded, 30000, 'the menu');
    const stats = await other.stats();
    assert.strictEqual(stats.message, 'The menu has no rate of 12345 Hz; pick one with 1 to 5.');
    assert.strictEqual(stats.texture.width, 720, 'the menu waits');
  });
});

test('the canvas at a frame is the native program\'s picture of it, pixel for pixel', async () => {
  const folder = scratch('pictures');
  try {
    const cases = [
      {name: 'the menu', frame: 20, page: [], native: ['--key-at', '200:esc']},
      {name: 'the credits', frame: 600, page: ['--keys', '5Y'], native: ['--keys', '5Y']},
      {name: 'the picture warp', frame: 2001, page: ['--keys', '5Y'], native: ['--keys', '5Y']},
    ];
    await withBrowser({}, async (browser, site) => {
      for (const c of cases) {
        const expected = nativeScreenshot(folder, c.frame, c.native);
        const page = await browser.open(site.url + '?pause=' + c.frame);
        await page.waitFor(loaded, 30000, 'the page');
        await page.evaluate('TumkaPage.startShow(' + JSON.stringify(c.page.concat('--unpaced')) + '); 1');
        await page.waitFor('TumkaPage.stats().paused && TumkaPage.stats().lastDrawn === ' + c.frame,
                           60000, c.name + ' paused at frame ' + c.frame);
        const got = await texture(page);
        assert.deepStrictEqual([got.width, got.height], [expected.width, expected.height], c.name);
        assert.ok(got.rgba.equals(expected.rgba), c.name + ': the pixels differ');
      }
    });
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
});

test('the whole show run inside the page gives the native program\'s trace and sound', async () => {
  const folder = scratch('page-show');
  try {
    const expected = wholeShow(native, [], folder);
    await withBrowser({}, async (browser, site) => {
      const page = await browser.open(site.url);
      await page.waitFor(loaded, 30000, 'the page');
      // Unpaced, the run hands the browser its turn at every frame: every stack a frame is
      // made on is set aside and taken up again.
      // Twice: the second run, on a fresh machine in the same program, is the same show.
      for (const run of ['the first run', 'the run started again']) {
        await page.evaluate('Module.FS.mkdirTree("/out"); TumkaPage.startShow(["--keys", "5Y", ' +
                            '"--unpaced", "--trace", "/out/trace.tsv", "--wav", "/out/show.wav"]); 1');
        await page.waitFor('TumkaPage.stats().state === "ended"', 300000, 'the end of ' + run);
        const stats = await page.stats();
        assert.strictEqual(stats.status, 0, JSON.stringify(stats.said));
        const file = async (name) =>
          Buffer.from(await page.evaluate('TumkaPage.fileBase64("/out/' + name + '")'), 'base64');
        assert.ok((await file('trace.tsv')).equals(expected.trace), run + ': the traces differ');
        assert.ok((await file('show.wav')).equals(expected.wav), run + ': the sound differs');
      }
    });
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
});

test('the page\'s controls: pause, paused while hidden, a 4:3 picture, the end', async () => {
  const downloads = scratch('downloads');
  try {
    await withBrowser({}, async (browser, site) => {
      await browser.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
      const page = await browser.open(site.url + '?keys=5Y');
      await page.waitFor('TumkaPage.stats().texture.width === 640', 30000, 'the show');

      await page.press('p', {modifiers: 2, code: 'KeyP', keyCode: 80});  // Ctrl+P
      await page.waitFor('TumkaPage.stats().paused', 10000, 'the pause');
      const at = (await page.stats()).frames;
      await page.waitFor('TumkaPage.stats().audioState === "suspended"', 10000, 'the sound paused');
      assert.strictEqual((await page.stats()).frames, at, 'the machine stands still');
      await page.press('Pause', {code: 'Pause', keyCode: 19});
      await page.waitFor('!TumkaPage.stats().paused && TumkaPage.stats().frames > ' + (at + 10),
                         10000, 'the show going on');

      // The tab hidden, and shown again.
      const visibility = (hidden) => page.evaluate(
          'Object.defineProperty(document, "hidden", {value: ' + hidden + ', configurable: true});' +
          'document.dispatchEvent(new Event("visibilitychange")); 1');
      await visibility(true);
      await page.waitFor('TumkaPage.stats().paused', 10000, 'paused while hidden');
      await visibility(false);
      await page.waitFor('!TumkaPage.stats().paused', 10000, 'going on when shown');

      await page.evaluate('document.getElementById("full").click(); 1');
      await page.waitFor('document.fullscreenElement === document.getElementById("stage")', 10000,
                         'full screen');
      await page.press('F11', {code: 'F11', keyCode: 122});
      await page.waitFor('document.fullscreenElement === null', 10000, 'back from full screen');

      await page.evaluate('document.getElementById("picture").click(); 1');
      await page.waitFor('TumkaPage.stats().message.startsWith("Saved tumka-0001.png")', 10000,
                         'the picture saved');
      const png = path.join(downloads, 'tumka-0001.png');
      const {run} = require('./native.js');
      const size = () => String(run('identify', ['-format', '%w %h', png]).stdout);
      const end = Date.now() + 10000;
      while (!(fs.existsSync(png) && /^\d+ \d+$/.test(size())) && Date.now() < end)
        await new Promise((r) => setTimeout(r, 50));
      const [w, h] = size().split(' ').map(Number);
      assert.strictEqual(w * 3, h * 4, 'a 4:3 picture: ' + w + 'x' + h);
      assert.ok(w >= 640, 'at least 640 x 480');

      await page.evaluate('TumkaPage.startShow(["--keys", "\\\\e"]); 1');  // Esc at the menu
      await page.waitFor('TumkaPage.stats().state === "ended"', 30000, 'the end');
      assert.strictEqual((await page.stats()).status, 27);
      assert.ok(await page.evaluate('!document.getElementById("ending").hidden'),
                'a way to start again');
      await page.evaluate('document.getElementById("again").click(); 1');
      await page.waitFor('TumkaPage.stats().state === "show"', 10000, 'the show again');
    });
  } finally {
    fs.rmSync(downloads, {recursive: true, force: true});
  }
});
