'use strict';
// Your own module in the page: a file chosen (or dropped) plays through the show's loader and
// mixer with its header and a time, position and row line; a file the loader refuses gets the
// one line `tumka mod` gives.
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const test = require('node:test');
const {withBrowser} = require('./browser.js');
const {assets, scratch} = require('./native.js');

const text = (id) => 'document.getElementById("' + id + '").textContent';

test('a module chosen on the page plays with its header and where it is', async () => {
  await withBrowser({}, async (browser, site) => {
    const page = await browser.open(site.url);
    await page.waitFor('typeof TumkaPage === "object" && TumkaPage.stats().drawn > 0', 30000, 'the menu');
    await page.chooseFiles('#file', [path.join(assets, 'physical.mod')]);
    await page.waitFor(text('module-song') + '.includes("19 positions")', 30000, 'the header');
    assert.match(await page.evaluate(text('module-song')), /^19 positions, \d+ patterns, \d+:\d\d\.\d at 21000 Hz$/);
    assert.match(await page.evaluate(text('module-type')), /^M\.K\., 31 instruments$/);
    assert.ok((await page.evaluate(text('module-samples'))).length > 0, 'the samples\' names');
    await page.waitFor(text('module-place') + '.startsWith("0:01")', 30000, 'a second played');
    assert.match(await page.evaluate(text('module-place')), /^0:01\.\d \/ \d+:\d\d\.\d \u00b7 position 0 of 19 \u00b7 row \d+$/);
    const stats = await page.stats();
    assert.strictEqual(stats.state, 'module');
    assert.strictEqual(stats.audioState, 'running');
    assert.strictEqual(stats.audioRate, 21000);

    await page.press('Escape', {code: 'Escape', keyCode: 27});
    await page.waitFor('TumkaPage.stats().state === "ended"', 10000, 'the module stopped');
    assert.strictEqual((await page.stats()).status, 0);
  });
});

test('a file the loader refuses gets one line on the page', async () => {
  const folder = scratch('modules');
  try {
    const empty = Buffer.alloc(1084);  // an M.K. module whose song has no positions
    empty.write('M.K.', 1080, 'latin1');
    fs.writeFileSync(path.join(folder, 'empty.mod'), empty);
    fs.writeFileSync(path.join(folder, 'short.mod'), Buffer.alloc(100, 'x'));
    const cases = [
      {file: 'empty.mod', status: 1, line: 'empty.mod: its song is empty (song length 0)'},
      {file: 'short.mod', status: 2,
       line: 'short.mod: not a module: 100 bytes, shorter than the 600 bytes of its headers'},
    ];
    await withBrowser({}, async (browser, site) => {
      const page = await browser.open(site.url);
      await page.waitFor('typeof TumkaPage === "object" && TumkaPage.stats().drawn > 0', 30000, 'the menu');
      for (const c of cases) {
        await page.chooseFiles('#file', [path.join(folder, c.file)]);
        await page.waitFor('TumkaPage.stats().state === "ended" && TumkaPage.stats().status === ' +
                           c.status, 30000, c.file + ' refused');
        const stats = await page.stats();
        assert.strictEqual(stats.message, c.line);
        assert.ok(await page.evaluate('document.getElementById("module").hidden'), c.file);
      }
    });
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
});
