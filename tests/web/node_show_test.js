'use strict';
// The page's program under node runs the same machine as the native program: the whole show
// headless gives the same trace (every frame's hash), the same sound and the same console text.
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const test = require('node:test');
const {site, native, scratch, wholeShow} = require('./native.js');

test('the whole show under node is the native program\'s, frame for frame and sample for sample', () => {
  const folder = scratch('node');
  try {
    fs.mkdirSync(path.join(folder, 'native'));
    fs.mkdirSync(path.join(folder, 'page'));
    const expected = wholeShow(native, [], path.join(folder, 'native'));
    const got = wholeShow('node', [path.join(site, 'tumka.js')], path.join(folder, 'page'));
    assert.strictEqual(expected.status, 0, expected.stderr);
    assert.strictEqual(got.status, 0, got.stderr);
    // The whole show: its trace runs to the last position, where the show ends.
    const lines = expected.trace.toString().trim().split('\n');
    assert.strictEqual(lines[lines.length - 1].split('\t')[5], '18', 'a trace of the whole show');
    assert.ok(got.trace.equals(expected.trace), 'the traces differ');
    assert.ok(got.wav.equals(expected.wav), 'the sound differs');
    assert.ok(got.console.equals(expected.console), 'the console text differs');
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
});

test('under node the page\'s program refuses to run without --headless, and says why', () => {
  const {run} = require('./native.js');
  const r = run('node', [path.join(site, 'tumka.js'), '--keys', '5Y']);
  assert.strictEqual(r.status, 2);
  assert.match(r.stderr, /only --headless runs/);
});
