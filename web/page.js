// The page around the show: the start screen, the canvas the show draws on,
// the keys it reads, the sound it plays, full screen, its end and its errors.
// The show itself is vesk.js + vesk.wasm; web/page_library.js connects the two.
//
// ?start=SCENE plays from the start of that scene (finale, rotozoom, ...);
// ?t=SECONDS and ?start=SECONDS from that moment.
// Test modes: ?frame=N runs the show silently on the capture clock and leaves
// frame N on the canvas; ?passes records the time and a hash of every pass
// (web/pass_record.h).
'use strict';

const page = (() => {
  const body = document.body;
  const canvas = document.getElementById('screen');
  const startText = document.getElementById('start-text');
  const problemText = document.getElementById('problem-text');
  const params = new URLSearchParams(location.search);

  // What tests and the curious can read: the state, frames shown, sound played.
  const status = { state: 'loading', frames: 0, keysTaken: 0, lastKey: null, exitStatus: null,
                   shownFrame: -1, audio: { blocks: 0, sum: 0, lag: 0 }, passRecord: null, problem: null };
  let context = null;
  let image = null;
  let keys = [];
  let audio = null;        // the AudioContext, made on the click that starts
  let processor = null;    // its ScriptProcessorNode while the music plays
  let audioProblem = null;

  function setState(state) {
    status.state = state;
    body.dataset.state = state;
  }

  function fail(sentence) {
    if (status.state === 'problem') return;  // the first cause is the one to tell
    status.problem = sentence;
    problemText.textContent = sentence;
    setState('problem');
  }

  // --- the canvas --------------------------------------------------------------
  function openCanvas(width, height) {
    canvas.width = width;
    canvas.height = height;
    context = canvas.getContext('2d', { alpha: false });
    if (!context) {
      fail('This browser cannot draw on the page, so it cannot show the show.');
      return false;
    }
    image = null;
    return true;
  }

  function showFrame(heap, pointer, width, height) {
    // A view of the program's memory: the pixels are not copied here.
    if (!image || image.data.buffer !== heap.buffer || image.pointer !== pointer) {
      image = new ImageData(new Uint8ClampedArray(heap.buffer, pointer, width * height * 4),
                            width, height);
      image.pointer = pointer;
    }
    context.putImageData(image, 0, 0);
    status.frames++;
    if (body.dataset.state !== status.state) body.dataset.state = status.state;
  }

  // --- keys ----------------------------------------------------------------------
  // Keys that would scroll the page or move the focus belong to the show.
  const showKeys = new Set(['Tab', ' ', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
                            'PageUp', 'PageDown', 'Home', 'End', 'Backspace']);
  const modifierKeys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock',
                                'NumLock', 'ScrollLock', 'OS', 'Fn']);

  function onKeyDown(event) {
    if (about.open) return;  // its keys are the dialog's own (Escape closes it)
    if (event.key === 'F11') {
      event.preventDefault();
      toggleFullScreen();
      return;
    }
    if (status.state === 'ready') {
      if (modifierKeys.has(event.key) || event.ctrlKey || event.metaKey || event.altKey) return;
      event.preventDefault();
      play();
      return;
    }
    if (status.state !== 'playing' || event.metaKey) return;
    if (showKeys.has(event.key)) event.preventDefault();
    keys.push({ key: event.key, code: event.code,
                modifiers: (event.altKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.shiftKey ? 4 : 0) });
    if (keys.length > 64) keys.shift();
  }

  function takeKey() {
    const press = keys.shift();
    if (!press) return null;
    status.keysTaken++;
    status.lastKey = press.key;
    return press;
  }

  // --- sound ---------------------------------------------------------------------
  // Made in the click or key press that starts the show: browsers let a page
  // play sound only after one.
  function makeAudio() {
    if (audio) return;
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    try {
      audio = new AudioContext({ sampleRate: 44100 });
    } catch (error) {
      audioProblem = 'This browser would not open its sound output, so the show cannot play its music.';
      console.warn('no sound output:', error);
    }
  }

  function openAudio() {
    if (!audio) return false;
    audio.resume();
    return true;
  }

  function startAudio() {
    stopAudio();
    processor = audio.createScriptProcessor(2048, 0, 2);
    processor.onaudioprocess = (event) => {
      const left = event.outputBuffer.getChannelData(0);
      const right = event.outputBuffer.getChannelData(1);
      const n = left.length;
      const pointer = Module._vesk_render_music(n);
      if (!pointer) {
        left.fill(0);
        right.fill(0);
        return;
      }
      const samples = Module.HEAPF32.subarray(pointer >> 2, (pointer >> 2) + 2 * n);
      let sum = 0;
      for (let i = 0; i < n; i++) {
        left[i] = samples[2 * i];
        right[i] = samples[2 * i + 1];
        sum += Math.abs(left[i]) + Math.abs(right[i]);
      }
      status.audio.blocks++;
      status.audio.sum += sum;
      status.audio.lag = Module._vesk_music_lag();
    };
    processor.connect(audio.destination);
  }

  function stopAudio() {
    if (!processor) return;
    processor.disconnect();
    processor.onaudioprocess = null;
    processor = null;
  }

  // --- the show's own messages -------------------------------------------------------
  function error(caption, message) {
    console.warn(caption + ': ' + message);
    if (audioProblem && /BASS_Init/.test(message)) {
      fail(audioProblem);
    } else {
      fail('The show could not go on: ' + message.trim() + '.');
    }
  }

  // --- full screen -----------------------------------------------------------------
  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  // --- about: the show's licence and libopenmpt's notice --------------------------
  const about = document.getElementById('about');
  let aboutLoaded = false;

  // The section of the notices file (THIRD_PARTY.md) headed "## NAME": its text block.
  function noticeOf(name, notices) {
    const section = notices.split(/^## /m).find((part) => part.startsWith(name + '\n'));
    const block = section && section.match(/^```[a-z]*\n([\s\S]*?)^```$/m);
    return block ? block[1] : null;
  }

  function showAbout(event) {
    event.preventDefault();
    about.showModal();
    if (aboutLoaded) return;
    aboutLoaded = true;
    const put = (id, text) => { document.getElementById(id).textContent = text; };
    const fetchText = (file) => fetch(file).then((response) => {
      if (!response.ok) throw new Error(file + ': ' + response.status);
      return response.text();
    });
    fetchText('LICENSE.txt').then((text) => put('about-licence', text)).catch((error) => {
      console.warn(error);
      put('about-licence', 'The licence could not be loaded: it is the file LICENSE.txt beside this page.');
    });
    fetchText('THIRD_PARTY.txt').then((text) => {
      const notice = noticeOf('libopenmpt', text);
      if (!notice) throw new Error('THIRD_PARTY.txt has no notice for libopenmpt');
      put('about-libopenmpt', notice);
    }).catch((error) => {
      console.warn(error);
      put('about-libopenmpt', 'The notice could not be loaded: it is in the file THIRD_PARTY.txt beside this page.');
    });
  }

  // --- running the show ---------------------------------------------------------------
  // Where a live run starts: ?t=SECONDS, or ?start= with a scene's name or
  // seconds; empty for the start.
  function startPoint() {
    if (params.has('t')) return params.get('t');
    return params.get('start') || '';
  }

  function play() {
    makeAudio();
    keys = [];
    setState('playing');
    const start = startPoint();
    const exitStatus = Module.ccall('vesk_play_live', 'number', ['string'], [start]);
    if (exitStatus === 0 && start) {
      // Until the first picture the page says what it is doing: the show up to
      // the point is computed first, which can take a few seconds.
      startText.textContent = 'Finding the moment to start at…';
      body.dataset.state = 'loading';
    }
    if (exitStatus === 2) {
      status.exitStatus = exitStatus;
      fail('The show cannot start at "' + start.slice(0, 40) +
           '": give a scene\'s name (such as finale) or seconds from its start.');
    }
  }

  // The show's end, told by the program: the live show's, or a ?frame=N run's.
  function showEnded(exitStatus) {
    status.exitStatus = exitStatus;
    if (status.state === 'frame') {
      if (exitStatus === 0) setState('frame-shown');
      else fail('Frame ' + status.frameWanted + ' was never shown: the show ended before it.');
      return;
    }
    stopAudio();
    if (exitStatus === 0) {
      setState('ended');
      document.getElementById('again').focus();
    } else {
      fail(status.problem || 'The show could not start.');
    }
  }

  function runFrame(frame) {
    setState('frame');
    status.frameWanted = frame;
    Module.ccall('vesk_play_frame', null, ['number'], [frame]);
  }

  function runPassRecord() {
    setState('passes');
    startText.textContent = 'Timing every pass of the show…';
    Module.ccall('vesk_pass_record', null, [], []);
  }

  function passRecordDone(report) {
    status.passRecord = report;
    if (report) setState('passes-done');
    else fail('The show ended before the last frame to record.');
  }

  const latestFrame = 3600 * 60 - 1;

  function ready() {
    if (status.state === 'problem') return;
    if (params.has('frame')) {
      // Plain digits only, and no further than an hour of show: anything else
      // would show another frame, or compute for ever.
      const text = params.get('frame');
      const frame = /^[0-9]{1,7}$/.test(text) ? Number(text) : NaN;
      if (Number.isInteger(frame) && frame <= latestFrame) runFrame(frame);
      else fail('The frame to show must be a whole number from 0 to ' + latestFrame + ', not "' +
                text.slice(0, 40) + '".');
      return;
    }
    if (params.has('passes')) {
      runPassRecord();
      return;
    }
    // The saved states that make seeks fast are filled from now on.
    Module._vesk_page_ready();
    startText.textContent = 'Click or press a key to start';
    setState('ready');
  }

  function load() {
    if (typeof WebAssembly !== 'object') {
      fail('This browser cannot run WebAssembly, which the show is made of.');
      return;
    }
    if (!params.has('frame') && !params.has('passes') &&
        !(window.AudioContext || window.webkitAudioContext)) {
      fail('This browser has no Web Audio, so it cannot play the show\'s music.');
      return;
    }
    const script = document.createElement('script');
    script.src = 'vesk.js';
    script.onerror = () => fail('The show\'s program (vesk.js) could not be loaded.');
    document.body.appendChild(script);
  }

  // A hidden page gets no animation frames, and one the browser froze may
  // come back without them: the show then goes on at the pace of a timer.
  const wake = () => { if (Module.calledRun) Module._vesk_wake(); };
  document.addEventListener('resume', wake);
  document.addEventListener('visibilitychange', wake);
  setInterval(wake, 1000);

  document.addEventListener('keydown', onKeyDown);
  document.getElementById('stage').addEventListener('click', () => {
    if (status.state === 'ready') play();
  });
  document.getElementById('again').addEventListener('click', play);
  document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
  document.getElementById('about-link').addEventListener('click', showAbout);
  // Closing it gives the keys back to the start screen without starting the show.
  about.addEventListener('close', () => document.getElementById('about-link').blur());
  window.vesk = status;

  return { load, ready, fail, error, openCanvas, showFrame, takeKey, openAudio, startAudio,
           stopAudio, showEnded, passRecordDone, status };
})();

// The settings of vesk.js, which it reads when it loads.
var Module = {
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onRuntimeInitialized: () => page.ready(),
  onAbort: (what) => {
    console.error(what);
    // Most often the program itself never arrived.
    if (/wasm/i.test(String(what)) && !page.status.frames) {
      page.fail('The show\'s program (vesk.wasm) could not be loaded.');
    } else {
      page.fail('The show stopped on an internal error.');
    }
  },
  page,
};

page.load();
