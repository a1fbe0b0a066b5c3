'use strict';
// A minute of the show in the page with its sound: the WebAudio context runs at the card's
// rate, its clock advances with the show, the machine stays a little ahead of it, and neither
// the sound nor a frame comes late.
const assert = require('assert');
const test = require('node:test');
const {withBrowser} = require('./browser.js');

const played = (seconds) => 'TumkaPage.stats().audioPlayed >= ' + seconds;

test('a minute of the show with its sound: no gap in the sound, no frame late, no drift', async () => {
  await withBrowser({}, async (browser, site) => {
    const page = await browser.open(site.url + '?keys=5Y');
    await page.waitFor(played(5), 60000, 'five seconds of sound');
    const early = await page.stats();
    await page.waitFor(played(65), 120000, 'a minute more of sound');
    const late = await page.stats();

    assert.strictEqual(late.state, 'show');
    assert.strictEqual(late.audioState, 'running');
    assert.strictEqual(late.audioRate, 21277, 'the card\'s rate for 21000 Hz');
    assert.strictEqual(late.underruns, 0, 'the sound ran dry');
    assert.strictEqual(late.dropped, 0, 'frames came after their time');
    // Ahead of the sound's clock by about the 60 ms queued, at the start as after a minute.
    for (const s of [early, late])
      assert.ok(s.lead > 0 && s.lead < 0.2, 'the machine is ' + s.lead + ' s ahead of the sound');
    const fps = (late.frames - early.frames) / ((late.now - early.now) / 1000);
    const soundFps = (late.frames - early.frames) / (late.audioPlayed - early.audioPlayed);
    console.log('frames per second: ' + fps.toFixed(3) + ' of the wall clock, ' +
                soundFps.toFixed(3) + ' of the sound\'s; lead ' + early.lead.toFixed(3) + ' s, ' +
                late.lead.toFixed(3) + ' s');
    assert.ok(Math.abs(soundFps - 125875 / 1796) < 0.05, 'frames per second of sound ' + soundFps);
  });
});
