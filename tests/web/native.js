'use strict';
// What the tests compare the page with: runs of the native program and of the page's program
// under node, each into a scratch folder of its own.
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const site = process.env.TUMKA_SITE;      // the page's site (make web)
const native = process.env.TUMKA_NATIVE;  // the native program
const assets = path.join(process.env.TUMKA_SOURCE, 'assets');

function scratch(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'tumka-web-' + name + '-'));
}

// Runs `command` with `args`; its status, standard output and error.
function run(command, args, options = {}) {
  const r = childProcess.spawnSync(command, args, Object.assign({maxBuffer: 1 << 26}, options));
  if (r.error) throw r.error;
  return {status: r.status, stdout: r.stdout, stderr: String(r.stderr)};
}

// The whole show headless with keys 5Y: its trace, WAV file and console text.
function wholeShow(command, prefix, folder) {
  const trace = path.join(folder, 'trace.tsv'), wav = path.join(folder, 'show.wav');
  const r = run(command, prefix.concat(['--headless', '--keys', '5Y', '--data', assets,
                                        '--trace', trace, '--wav', wav]));
  return {status: r.status, stderr: r.stderr, console: r.stdout, trace: fs.readFileSync(trace),
          wav: fs.readFileSync(wav)};
}

// The native program's picture of `frame` as raw RGBA, and its size (ImageMagick reads it).
function nativeScreenshot(folder, frame, args) {
  const png = path.join(folder, 'frame' + frame + '.png');
  const r = run(native, ['--headless', '--data', assets, '--screenshot', frame + ':' + png,
                         '--max-frames', String(frame + 1)].concat(args));
  if (r.status !== 0) throw new Error('the native program: ' + r.status + ' ' + r.stderr);
  const size = String(run('identify', ['-format', '%w %h', png]).stdout).split(' ').map(Number);
  return {width: size[0], height: size[1], rgba: run('convert', [png, 'rgba:-']).stdout};
}

module.exports = {site, native, assets, scratch, run, wholeShow, nativeScreenshot};
