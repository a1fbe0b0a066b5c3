'use strict';
// A minute of the show with its sound in headless Chromium (bench/web.sh): frames per second of
// the wall clock, the sound's gaps and the late frames.
const {withBrowser} = require('../tests/web/browser.js');

const played = (seconds) => 'TumkaPage.stats().audioPlayed >= ' + seconds;

withBrowser({}, async (browser, site) => {
  const page = await browser.open(site.url + '?keys=5Y');
  await page.waitFor(played(5), 60000, 'five seconds of sound');
  const early = await page.stats();
  await page.waitFor(played(65), 120000, 'a minute more of sound');
  const late = await page.stats();
  const fps = (late.frames - early.frames) / ((late.now - early.now) / 1000);
  const goal = 125875 / 1796;
  const met = fps >= goal * 0.999 && late.underruns === 0 && late.dropped === 0;
  console.log('web_page: ' + fps.toFixed(3) + ' frames per second over a minute with sound, ' +
              late.underruns + ' gaps in the sound, ' + late.dropped + ' late frames, ahead of ' +
              'the sound by ' + (late.lead * 1000).toFixed(0) + ' ms (goal 70.086, none, none)' +
              (met ? '' : '  BELOW GOAL'));
}).catch((e) => {
  console.error('web_page: ' + e.message);
  process.exit(1);
});
