'use strict';
// The page around the show's program (tumka.js, built from host/web): the canvas, the keys, the
// sound, the module player, and what went wrong, said on the page. The program calls in through
// TumkaPage; the page calls the program's tumka_page_* functions (host/web/page_main.cpp).

// The frame period of the VGA: 800 x 449 dots of the 25.175 MHz clock.
const FRAME_SECONDS = 1796 / 125875;
// Where the sound starts (or starts again after a gap) ahead of the context's clock: a context
// just opened renders its first buffers at once, its clock leaping by them.
const AUDIO_LEAD_SECONDS = 0.05;

var Module = {
  noInitialRun: true,
  print: () => {},  // the show's console text is on the screen already
  printErr: (line) => TumkaPage.said(line),
  onRuntimeInitialized: () => TumkaPage.ready(),
  onAbort: (what) => TumkaPage.fail('The program stopped: ' + what),
};

const TumkaPage = (() => {
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);
  const stage = $('stage');
  const canvas = $('screen');
  const screen2d = canvas.getContext('2d');
  const texture = document.createElement('canvas');  // the frame enlarged by whole pixels
  const texture2d = texture.getContext('2d');
  texture.width = texture.height = 0;  // none yet

  // What the page counts, for the one who watches and for the tests.
  const stats = {
    state: 'loading',  // loading, show, ended, module, failed
    frames: 0,         // frames the machine made in this run
    drawn: 0,          // frames drawn on the canvas
    dropped: 0,        // frames made after their time had come on the sound's clock
    underruns: 0,      // times the sound ran dry while the show played
    late: [],          // when: the frame made next, and how long the sound had been dry
    lastDrawn: -1,     // the number of the frame on the canvas
    paused: false,
    status: null,      // how the last run ended
    said: [],          // the program's lines on standard error in this run
  };

  let dataDir = null;
  let running = null;        // the program's run going on, a promise of its status
  let pending = [];          // frames made and not yet drawn: {slot, number, showAt}
  let autoPaused = false;    // paused because the tab was hidden
  let pictureCount = 0;
  let unpacedRun = false;
  const pauseAt = params.has('pause') ? Number(params.get('pause')) : -1;

  // --- what is said on the page ---------------------------------------------------------

  function message(text, isError) {
    const line = $('message');
    line.textContent = text;
    line.className = isError ? 'error' : '';
  }

  function fail(text) {
    stats.state = 'failed';
    message(text, true);
    $('ending').hidden = true;
  }

  function said(line) {
    stats.said.push(line);
    console.warn(line);
    if (stats.state === 'module') return;  // the player says its own
    message(line.replace(/^tumka: /, ''), true);
  }

  // --- the canvas ----------------------------------------------------------------------

  // The largest 4:3 rectangle of the canvas, centred, in device pixels.
  function pictureRect() {
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * dpr));
    const h = Math.max(1, Math.round(canvas.clientHeight * dpr));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    const r = w * 3 > h * 4 ? {w: Math.floor(h * 4 / 3), h} : {w, h: Math.floor(w * 3 / 4)};
    r.x = Math.floor((w - r.w) / 2);
    r.y = Math.floor((h - r.h) / 2);
    return r;
  }

  // The texture to the rectangle in one pass: a plain copy when the sizes match, smooth
  // otherwise; black bars around it.
  function paint() {
    const r = pictureRect();
    screen2d.fillStyle = '#000';
    screen2d.fillRect(0, 0, canvas.width, canvas.height);
    if (!texture.width) return;
    screen2d.imageSmoothingEnabled = texture.width !== r.w || texture.height !== r.h;
    screen2d.imageSmoothingQuality = 'low';  // bilinear, as the window's renderer
    screen2d.drawImage(texture, r.x, r.y, r.w, r.h);
  }

  let shown = null;  // the frame on the canvas
  function drawFrame(f) {
    const r = pictureRect();
    if (!Module._tumka_page_draw(f.slot, f.number, r.w, r.h)) return false;
    stats.drawn++;
    stats.lastDrawn = f.number;
    shown = f;
    return true;
  }

  // A new size: the frame on the canvas enlarged anew, if the program still keeps it.
  function redraw() {
    if (!shown || !Module._tumka_page_draw(shown.slot, shown.number, pictureRect().w,
                                            pictureRect().h))
      paint();
  }

  // Each display refresh shows the newest frame whose time has come on the sound's clock (at
  // once without sound, and the newest of all while paused or unpaced).
  function onAnimationFrame() {
    requestAnimationFrame(onAnimationFrame);
    const heard = audio.heardTime();
    let pick = -1;
    for (let i = 0; i < pending.length; i++) {
      const p = pending[i];
      if (stats.paused || unpacedRun || heard === null || p.showAt === null || p.showAt <= heard)
        pick = i;
    }
    if (pick < 0) return;
    const f = pending[pick];
    pending = pending.slice(pick + 1);
    drawFrame(f);
  }

  // --- the sound -----------------------------------------------------------------------

  // A WebAudio context at the rate of what it plays, fed chunk after chunk, each starting
  // where the last ends on the context's own clock.
  const audio = {
    ctx: null,
    rate: 0,
    next: 0,        // context time at which the queued sound ends
    started: false,
    firstAt: 0,     // context time of the first chunk, and the frames made before it
    firstFrames: 0,

    open(rate) {
      this.close();
      try {
        this.ctx = new AudioContext({sampleRate: rate, latencyHint: 'interactive'});
      } catch (e) {  // a rate this browser will not run: its own, resampled by the program
        this.ctx = new AudioContext({latencyHint: 'interactive'});
      }
      this.rate = this.ctx.sampleRate;
      this.next = 0;
      this.started = false;
      this.ctx.onstatechange = () => gate.update();
      gate.watch();
      return Math.round(this.rate);
    },

    close() {
      if (this.ctx) this.ctx.close();
      this.ctx = null;
      this.started = false;
      gate.update();
    },

    queue(int16) {
      const ctx = this.ctx;
      if (!ctx) return;
      const buffer = ctx.createBuffer(1, int16.length, this.rate);
      const channel = buffer.getChannelData(0);
      for (let i = 0; i < int16.length; i++) channel[i] = int16[i] / 32768;
      const now = ctx.currentTime;
      if (!this.started || this.next < now) {
        if (this.started && ctx.state === 'running' && stats.state === 'show') {
          stats.underruns++;
          stats.dropped++;  // the frame this sound belongs to comes after its time
          if (stats.late.length < 20) stats.late.push({frame: stats.frames, dry: now - this.next});
        }
        // On a whole sample of the context, so that every chunk after it lands on one too.
        this.next = Math.ceil((now + AUDIO_LEAD_SECONDS) * this.rate) / this.rate;
      }
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(ctx.destination);
      source.start(this.next);
      if (!this.started) {
        this.firstAt = this.next;
        this.firstFrames = stats.frames;
      }
      this.next += int16.length / this.rate;
      this.started = true;
    },

    queued() {
      return this.ctx ? Math.max(0, this.next - this.ctx.currentTime) : 0;
    },

    // The context time heard now, or null without sound playing.
    heardTime() {
      const ctx = this.ctx;
      if (!ctx || !this.started || ctx.state !== 'running') return null;
      if (ctx.getOutputTimestamp) {
        const t = ctx.getOutputTimestamp();
        if (t.contextTime > 0) return t.contextTime + (performance.now() - t.performanceTime) / 1000;
      }
      return ctx.currentTime - (ctx.outputLatency || ctx.baseLatency || 0);
    },

    pause(paused) {
      if (!this.ctx) return;
      if (paused) this.ctx.suspend();
      else this.ctx.resume();
    },
  };

  // Where the browser lets sound start only after a click, the show waits at a gate for it.
  const gate = {
    timer: null,
    watch() {
      clearTimeout(this.timer);
      // A context the browser lets run is running within moments.
      this.timer = setTimeout(() => this.update(true), 300);
      if (audio.ctx) audio.ctx.resume();
    },
    update(waited) {
      const ctx = audio.ctx;
      const blocked = ctx && ctx.state === 'suspended' && !stats.paused;
      if (!blocked) $('gate').hidden = true;
      else if (waited) $('gate').hidden = false;
    },
    open() {
      if (audio.ctx) audio.ctx.resume();
      $('gate').hidden = true;
    },
  };

  // --- the page's controls ---------------------------------------------------------------

  function showPaused(paused) {
    stats.paused = paused;
    $('pause').textContent = paused ? 'Go on' : 'Pause';
    const pausedText = 'Paused: Pause or Ctrl+P goes on.';
    if (paused) message(pausedText);
    else if ($('message').textContent === pausedText) message('');
    if (paused) {  // the canvas shows where the machine stands
      const newest = pending[pending.length - 1];
      if (newest) {
        pending = [];
        drawFrame(newest);
      }
    }
    gate.update();
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen();
  }

  function togglePause() {
    if (running) Module._tumka_page_pause();
  }

  function savePictureNow() {
    Module._tumka_page_save_picture();
  }

  // The page's own keys, as the window's: true when the key was one of them.
  function pageControl(e) {
    if (e.key === 'F11' || (e.altKey && e.key === 'Enter')) {
      if (!e.repeat) toggleFullScreen();
      return true;
    }
    if (e.key === 'F12') {
      if (!e.repeat) savePictureNow();
      return true;
    }
    if (e.key === 'Pause' || (e.ctrlKey && (e.key === 'p' || e.key === 'P'))) {
      if (!e.repeat) togglePause();
      return true;
    }
    return false;
  }

  function onKeyDown(e) {
    if (pageControl(e)) {
      e.preventDefault();
      return;
    }
    if (e.ctrlKey || e.metaKey) return;  // the browser's own shortcuts
    if (audio.ctx && audio.ctx.state === 'suspended' && !stats.paused) gate.open();
    if (stats.state === 'module') {
      if (e.key === 'Escape') Module._tumka_page_stop();
      if (e.key === ' ') Module._tumka_page_pause();
      e.preventDefault();
      return;
    }
    if (stats.state !== 'show') return;
    if (Module.ccall('tumka_page_key', 'number', ['string', 'number', 'number'],
                     [e.key, e.shiftKey ? 1 : 0, e.altKey ? 1 : 0]))
      e.preventDefault();
  }

  function onVisibility() {
    if (document.hidden && running && !stats.paused) {
      autoPaused = true;
      togglePause();
    } else if (!document.hidden && autoPaused) {
      autoPaused = false;
      if (stats.paused) togglePause();
    }
  }

  // --- runs ----------------------------------------------------------------------------

  // One run of the program at a time: a new one stops the one going on and starts when it has
  // ended; of several asked for meanwhile only the last starts.
  let queue = Promise.resolve();
  let generation = 0;
  function exclusive(start) {
    const mine = ++generation;
    if (running) Module._tumka_page_stop();
    const result = queue.then(async () => {
      if (mine !== generation) return null;
      running = start();
      try {
        return await running;
      } finally {
        running = null;
        if (stats.paused) showPaused(false);  // a run stopped while paused
      }
    });
    queue = result.catch(() => null);
    return result;
  }

  // The keys the query types: its rate's key at the menu, then its keys; and what to say of a
  // rate the menu has not.
  function sharedKeys() {
    const keys = params.get('keys') || '';
    if (!params.has('rate')) return {keys};
    const key = Module._tumka_page_rate_key(Number(params.get('rate')));
    if (key) return {keys: String.fromCharCode(key) + keys};
    return {keys, note: 'The menu has no rate of ' + params.get('rate') + ' Hz; pick one with 1 to 5.'};
  }

  // The show, with the program's own options (one argument an element); without, the query's.
  async function startShow(args) {
    let note = '';
    if (!args) {
      const shared = sharedKeys();
      args = shared.keys ? ['--keys', shared.keys] : [];
      note = shared.note || '';
    }
    return exclusive(async () => {
      pending = [];
      Object.assign(stats, {state: 'show', frames: 0, drawn: 0, dropped: 0, underruns: 0,
                            late: [], paused: false, status: null, said: []});
      unpacedRun = args.includes('--unpaced');
      $('ending').hidden = true;
      $('module').hidden = true;
      message(note);
      const status = await Module.ccall('tumka_page_show', 'number', ['string'],
                                        [['--data', dataDir].concat(args).join('\n')],
                                        {async: true});
      stats.status = status;
      if (stats.state === 'show') showEnding(status);
      return status;
    });
  }

  function showEnding(status) {
    stats.state = 'ended';
    const meaning = Module.UTF8ToString(Module._tumka_page_status_meaning(status));
    const text = status === 0 ? 'The end.' : status === 27 ? 'You left at the menu.' :
                                  'The show stopped: ' + meaning + ' (status ' + status + ').';
    $('ending-text').textContent = text;
    $('ending').hidden = false;
    if (status !== 0 && status !== 27 && !stats.said.length) message(text, true);
  }

  // --- your own module -------------------------------------------------------------------

  async function playModule(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    return exclusive(async () => {
      stats.state = 'module';
      stats.said = [];
      $('ending').hidden = true;
      message('');
      const name = file.name.replace(/[^A-Za-z0-9._ -]/g, '_') || 'module';
      Module.FS.mkdirTree('/dropped');
      const path = '/dropped/' + name;
      Module.FS.writeFile(path, bytes);
      $('module-place').textContent = '';
      $('module').hidden = false;
      const rate = Number(params.get('rate')) || 21000;
      const status = await Module.ccall('tumka_page_play_module', 'number', ['string', 'number'],
                                        [path, rate], {async: true});
      Module.FS.unlink(path);
      stats.status = status;
      stats.state = 'ended';
      $('ending-text').textContent = status === 0 ? 'The module has ended.' : '';
      $('ending').hidden = false;
      return status;
    });
  }

  // --- the data, and the start -------------------------------------------------------------

  // Served, the page reads the show's files from its assets folder; opened as a file, where a
  // page may fetch nothing, from the same files as a script, tumka-data.js.
  function loadScript(name) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = name;
      script.onload = resolve;
      script.onerror = () => reject(new Error(name + ' did not load'));
      document.body.appendChild(script);
    });
  }

  async function fetchData(name) {
    let response;
    try {
      response = await fetch('assets/' + name);
    } catch (e) {
      throw new Error('assets/' + name + ' did not load (' + e.message + ')');
    }
    if (!response.ok)
      throw new Error('assets/' + name + ' did not load (' + response.status + ' ' +
                      response.statusText + ')');
    return new Uint8Array(await response.arrayBuffer());
  }

  function dataInScript(name) {
    if (typeof TumkaData !== 'object' || !(name in TumkaData))
      throw new Error(name + ' is not in tumka-data.js');
    return Uint8Array.from(atob(TumkaData[name]), (c) => c.charCodeAt(0));
  }

  async function loadData() {
    const names = Module.UTF8ToString(Module._tumka_page_data_files()).trim().split('\n');
    const fromFile = location.protocol === 'file:';
    if (fromFile) await loadScript('tumka-data.js');
    Module.FS.mkdirTree('/assets');
    for (const name of names)
      Module.FS.writeFile('/assets/' + name, fromFile ? dataInScript(name) : await fetchData(name));
    return '/assets';
  }

  async function ready() {
    try {
      dataDir = await loadData();
    } catch (e) {
      fail(e.message);
      return;
    }
    startShow();
  }

  function wire() {
    window.addEventListener('keydown', onKeyDown);
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('resize', redraw);
    canvas.addEventListener('dblclick', toggleFullScreen);
    $('full').addEventListener('click', toggleFullScreen);
    $('picture').addEventListener('click', savePictureNow);
    $('pause').addEventListener('click', togglePause);
    $('again').addEventListener('click', () => startShow());
    window.addEventListener('pointerdown', () => {
      if (audio.ctx && audio.ctx.state === 'suspended' && !stats.paused) gate.open();
    });
    $('file').addEventListener('change', (e) => {
      if (e.target.files.length) playModule(e.target.files[0]);
      e.target.value = '';
    });
    stage.addEventListener('dragover', (e) => e.preventDefault());
    stage.addEventListener('drop', (e) => {
      e.preventDefault();
      if (e.dataTransfer.files.length) playModule(e.dataTransfer.files[0]);
    });
    requestAnimationFrame(onAnimationFrame);
  }

  function load() {
    wire();
    // A function of one vector instruction: the program is built with them.
    const simd = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
                                 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
    if (typeof WebAssembly !== 'object' || !WebAssembly.validate(simd)) {
      fail('This browser runs no WebAssembly (with its vector instructions), which the show ' +
           'needs.');
      return;
    }
    loadScript('tumka.js').catch((e) => fail(e.message + '.'));
  }

  // What the program calls.
  return {
    load,
    ready,
    fail,
    said,
    frameMade(slot, number) {
      stats.frames++;
      // Its picture belongs to the sound just queued: it shows from that sound's last frame on.
      const showAt = audio.ctx && audio.started ? audio.next - FRAME_SECONDS : null;
      pending.push({slot, number, showAt});
      if (pending.length > 8) pending.shift();  // the ring keeps 16: older ones are gone
      if (number === pauseAt && !stats.paused) Module._tumka_page_pause();
    },
    putTexture(pixels, width, height) {
      if (texture.width !== width || texture.height !== height) {
        texture.width = width;
        texture.height = height;
      }
      texture2d.putImageData(new ImageData(pixels, width, height), 0, 0);
      paint();
    },
    savePicture(pixels, width, height) {
      const picture = document.createElement('canvas');
      picture.width = width;
      picture.height = height;
      picture.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels), width,
                                                         height), 0, 0);
      const name = 'tumka-' + String(++pictureCount).padStart(4, '0') + '.png';
      picture.toBlob((blob) => {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = name;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 1000);
      }, 'image/png');
      message('Saved ' + name + '.');
    },
    paused: showPaused,
    audioOpen: (rate) => audio.open(rate),
    audioQueue: (samples) => audio.queue(samples),
    audioQueued: () => audio.queued(),
    audioPause: (paused) => audio.pause(paused),
    audioClose: () => audio.close(),
    yieldThen(wakeUp) {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => wakeUp();
      channel.port2.postMessage(0);
    },
    moduleHeader(title, type, song, samples) {
      $('module-title').textContent = title || '(no title)';
      $('module-type').textContent = type;
      $('module-song').textContent = song;
      $('module-samples').textContent = samples.trim();
    },
    modulePlace(time, pos, positions, row, paused) {
      $('module-place').textContent =
          time + ' \u00b7 position ' + pos + ' of ' + positions + ' \u00b7 row ' + row +
          (paused ? ' \u00b7 paused: space goes on' : '');
    },
    moduleRefused(line) {
      $('module').hidden = true;
      message(line, true);
    },

    // For the tests, and for the curious in the console. `lead` is how far the machine is
    // ahead of the sound's clock: the frames made since the sound began, against the time the
    // sound has played since.
    stats: () => Object.assign({}, stats, {
      now: performance.now(),
      audioState: audio.ctx ? audio.ctx.state : 'none',
      audioRate: audio.rate,
      audioTime: audio.ctx ? audio.ctx.currentTime : 0,
      audioQueued: audio.queued(),
      audioPlayed: audio.started ? audio.ctx.currentTime - audio.firstAt : 0,
      lead: audio.started ? (stats.frames - audio.firstFrames) * FRAME_SECONDS -
                                (audio.ctx.currentTime - audio.firstAt) : 0,
      gate: !$('gate').hidden,
      message: $('message').textContent,
      texture: {width: texture.width, height: texture.height},
    }),
    startShow,
    texturePixels() {
      const data = texture2d.getImageData(0, 0, texture.width, texture.height).data;
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000)
        text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return btoa(text);
    },
    fileBase64(path) {
      const data = Module.FS.readFile(path);
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000)
        text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return btoa(text);
    },
  };
})();

TumkaPage.load();
