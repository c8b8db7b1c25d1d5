// The player around the show in the page, as people know it from video sites:
// a control bar (play and pause, a seek bar with the scenes, the time, volume,
// a link to this moment, full screen), the player keys, a short message after
// each action and a pause mark. It drives the live show through the program's
// player calls (vesk_act, the window's player actions; vesk_seek,
// vesk_seek_scene, vesk_set_paused, vesk_set_volume, vesk_set_muted,
// vesk_player_state, vesk_scenes) and comes alive while the page is playing.
// Where a key or a button goes is the program's to say, as in the window; the
// words after it are the page's.
'use strict';

const controls = (() => {
  const body = document.body;
  const stage = document.getElementById('stage');
  const bar = document.getElementById('controls');
  const seek = document.getElementById('seek');
  const seekDone = document.getElementById('seek-done');
  const seekMarks = document.getElementById('seek-marks');
  const seekTip = document.getElementById('seek-tip');
  const playButton = document.getElementById('play-pause');
  const timeText = document.getElementById('time');
  const sceneList = document.getElementById('scene');
  const muteButton = document.getElementById('mute');
  const volumeSlider = document.getElementById('volume');
  const linkButton = document.getElementById('copy-link');
  const linkBox = document.getElementById('link-box');
  const fullScreenButton = document.getElementById('fullscreen-button');
  const osd = document.getElementById('osd');
  const osdAction = document.getElementById('osd-action');
  const osdTime = document.getElementById('osd-time');

  const hideAfterMs = 2500;     // the bar, untouched while the show plays
  const nominalSeconds = 108;   // the bar's length until the page knows the show's
  const messageMs = 1500;       // the message after an action

  let api = null;               // the program's player calls, once it has them
  let active = false;           // the show is playing and the bar drives it
  let scenes = [];              // [{name, frame}] in the order they play; -1 for a
                                // start the page has not computed yet
  let scenesKnown = false;
  let finding = -1;             // a scene asked for before its start was known
  let ticks = 0;
  let state = null;             // the latest vesk_player_state()
  let volume = 1;               // the listener's, as the program last said,
  let muted = false;            // for the next run
  let hideTimer = 0;
  let messageTimer = 0;
  let dragging = false;
  let leftFullScreenAt = -Infinity;
  const shown = { time: '', done: -1, paused: null, scene: '', volume: -1, muted: null };

  // --- the program's calls -------------------------------------------------------------
  function connect() {
    if (api) return true;
    if (typeof Module !== 'object' || typeof Module._vesk_player_state !== 'function') return false;
    api = {
      act: Module.cwrap('vesk_act', 'number', ['string']),
      seek: Module.cwrap('vesk_seek', null, ['number']),
      seekScene: Module.cwrap('vesk_seek_scene', null, ['number']),
      setPaused: Module.cwrap('vesk_set_paused', null, ['number']),
      setVolume: Module.cwrap('vesk_set_volume', null, ['number']),
      setMuted: Module.cwrap('vesk_set_muted', null, ['number']),
      state: Module.cwrap('vesk_player_state', 'string', []),
      scenes: Module.cwrap('vesk_scenes', 'string', []),
    };
    refreshScenes();
    return true;
  }

  // The page finds where each scene starts as it computes the show ahead.
  function refreshScenes() {
    const text = api.scenes();
    if (text !== refreshScenes.last) {
      refreshScenes.last = text;
      scenes = JSON.parse(text);
      scenesKnown = scenes.every((scene) => scene.frame >= 0);
      buildSceneMarks();
    }
  }

  function readState() {
    state = JSON.parse(api.state());
    volume = state.volume;
    muted = state.muted;
    if (typeof page === 'object') page.status.player = state;
    // A scene found since it was asked for: the seek to it has landed.
    if (finding >= 0 && !state.seeking) {
      const index = finding;
      finding = -1;
      message(title(scenes[index].name));
    }
    return state;
  }

  // Where the show is, or is about to be once the last seek lands: rapid
  // presses add up.
  const currentFrame = () => state.frame;
  const fps = () => state.fps || 60;
  // Until the page has computed the show up to the credits' first round, the
  // bar spans the show before them.
  const length = () => Math.max(1, state.length > 0 ? state.length : Math.max(state.frame, nominalSeconds * fps()));

  function sceneAt(frame) {
    let index = 0;
    for (let i = 0; i < scenes.length; i++) if (scenes[i].frame >= 0 && scenes[i].frame <= frame) index = i;
    return index;
  }

  // The scene on screen, or about to be once a seek lands.
  function currentScene() {
    const index = scenes.findIndex((scene) => scene.name === state.scene);
    return index >= 0 ? index : sceneAt(currentFrame());
  }

  const title = (name) => name.charAt(0).toUpperCase() + name.slice(1);

  function clock(frame) {
    const seconds = Math.floor(Math.max(0, frame) / fps());
    const s = String(seconds % 60).padStart(2, '0');
    const minutes = Math.floor(seconds / 60);
    if (minutes < 60) return `${minutes}:${s}`;
    return `${Math.floor(minutes / 60)}:${String(minutes % 60).padStart(2, '0')}:${s}`;
  }

  const timeOf = (frame) => `${clock(frame)} / ${clock(length())}`;

  // --- actions ---------------------------------------------------------------------------
  // One of the program's player actions (vesk_act), then the state it left.
  function act(name) {
    const done = api.act(name);
    readState();
    return done;
  }

  // A place on the seek bar; the first frame there is to see is the loading
  // screen's first.
  function seekTo(frame, what) {
    api.seek(Math.max(0, Math.round(frame)));
    readState();
    message(what);
  }

  function seekBy(seconds) {
    const sign = seconds < 0 ? '\u2212' : '+';
    const name = (seconds < 0 ? 'back' : 'forward') + (Math.abs(seconds) === 1 ? '-short' : '');
    act(name);
    message(`${sign}${Math.abs(seconds)} s`);
  }

  // A single frame, as a still: the show pauses first.
  function step(frames) {
    if (!state.paused) setPaused(true, false);
    act(frames < 0 ? 'frame-back' : 'frame-forward');
    message(frames < 0 ? 'Frame back' : 'Frame forward');
  }

  // After a seek to a scene: its name, or, while its start is not known yet,
  // that it is being found.
  function tellScene(what) {
    const index = currentScene();
    if (scenes[index].frame < 0 && state.seeking) {
      finding = index;
      message(`Finding the ${scenes[index].name}\u2026`);
      return;
    }
    finding = -1;
    message(what || title(scenes[index].name));
  }

  function seekToScene(index) {
    api.seekScene(index);
    readState();
    tellScene();
  }

  function nextScene() {
    const index = currentScene();
    if (!act('next-scene')) {
      message(`${title(scenes[index].name)} is the last scene`);
      return;
    }
    tellScene();
  }

  function previousScene() {
    act('previous-scene');
    tellScene();
  }

  function setPaused(paused, tell = true) {
    api.setPaused(paused ? 1 : 0);
    state.paused = paused;
    if (tell) message(paused ? 'Paused' : 'Playing');
    render();
  }

  const togglePause = () => setPaused(!state.paused);

  const volumeWords = () => (muted ? 'Muted' : `Volume ${Math.round(volume * 100)}%`);

  // The slider's volume (a change of volume also ends a mute).
  function setVolume(value) {
    api.setVolume(Math.min(1, Math.max(0, Math.round(value * 100) / 100)));
    readState();
    message(volumeWords());
    render();
  }

  function setMuted(value) {
    api.setMuted(value ? 1 : 0);
    readState();
    message(muted ? 'Muted' : `Sound on, volume ${Math.round(volume * 100)}%`);
    render();
  }

  function changeVolume(name) {
    act(name);
    message(name === 'mute' && !muted ? `Sound on, volume ${Math.round(volume * 100)}%` : volumeWords());
    render();
  }

  function inFullScreen() {
    return Boolean(document.fullscreenElement || document.webkitFullscreenElement);
  }

  // The browser's own full screen (F11 in most), which a page cannot leave.
  const browserFullScreen = () => matchMedia('(display-mode: fullscreen)').matches;

  function toggleFullScreen() {
    const root = document.documentElement;
    if (inFullScreen()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      return;
    }
    const request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!request) {
      message('This browser cannot show the page full screen');
      return;
    }
    const asked = request.call(root, { navigationUI: 'hide' });
    if (asked && asked.catch) asked.catch(() => message('The browser did not allow full screen'));
  }

  // A link that opens the page at this second of the show.
  function link() {
    const url = new URL(location.href);
    for (const key of ['t', 'start', 'frame', 'passes']) url.searchParams.delete(key);
    url.searchParams.set('t', String(Math.floor(currentFrame() / fps())));
    url.hash = '';
    return url.href;
  }

  function copyLink() {
    const text = link();
    linkBox.value = text;
    const offer = () => {
      // No clipboard (a page not served over https, or refused): the link to copy by hand.
      body.classList.add('link-offered');
      linkBox.focus();
      linkBox.select();
      message('Copy the link from the box');
    };
    if (!navigator.clipboard || !navigator.clipboard.writeText) {
      offer();
      return;
    }
    navigator.clipboard.writeText(text).then(() => {
      body.classList.remove('link-offered');
      message(`Link copied: ${clock(currentFrame())}`);
    }, offer);
  }

  // --- keys ------------------------------------------------------------------------------
  const keyActions = {
    ' ': togglePause,
    p: togglePause,
    ArrowLeft: (event) => seekBy(event.shiftKey ? -1 : -5),
    ArrowRight: (event) => seekBy(event.shiftKey ? 1 : 5),
    ',': () => step(-1),
    '.': () => step(1),
    PageUp: previousScene,
    PageDown: nextScene,
    Home: () => {
      act('home');
      tellScene('Start');
    },
    End: () => {
      act('end');
      tellScene();
    },
    ArrowUp: () => changeVolume('volume-up'),
    ArrowDown: () => changeVolume('volume-down'),
    '+': () => changeVolume('volume-up'),
    '-': () => changeVolume('volume-down'),
    m: () => changeVolume('mute'),
    f: toggleFullScreen,
  };

  const toggles = new Set([' ', 'p', 'm', 'f']);

  // A key pressed while the show plays: true when it was the player's, which
  // then never reaches the show.
  function takeKey(event) {
    if (!active) return false;
    if (event.key === 'Escape') {
      if (inFullScreen()) {
        event.preventDefault();
        toggleFullScreen();
        return true;
      }
      // The browser may have left full screen on this very press before the page heard it.
      if (performance.now() - leftFullScreenAt < 500) return true;
      if (browserFullScreen()) {
        message('F11 leaves full screen');
        return true;
      }
      return false;
    }
    if (event.ctrlKey || event.altKey || event.metaKey) return false;
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    if (!Object.hasOwn(keyActions, key)) return false;
    const action = keyActions[key];
    event.preventDefault();
    // A held key repeats its seeks and steps, but switches nothing back and forth.
    if (event.repeat && toggles.has(key)) return true;
    if (readState()) action(event);
    return true;
  }

  // --- what shows ---------------------------------------------------------------------
  function message(action, frame = currentFrame()) {
    osdAction.textContent = action;
    const scene = frame === currentFrame() ? currentScene() : sceneAt(frame);
    osdTime.textContent = `${timeOf(frame)} \u00b7 ${title(scenes[scene].name)}`;
    osd.classList.add('shown');
    clearTimeout(messageTimer);
    messageTimer = setTimeout(() => osd.classList.remove('shown'), messageMs);
  }

  function buildSceneMarks() {
    shown.scene = '';
    shown.done = -1;
    seekMarks.replaceChildren();
    sceneList.replaceChildren();
    for (const [index, scene] of scenes.entries()) {
      const option = document.createElement('option');
      option.value = scene.name;
      option.textContent = title(scene.name);
      sceneList.append(option);
      // The first scene starts the bar; the others are marked once found.
      if (index === 0 || scene.frame < 0) continue;
      const mark = document.createElement('span');
      mark.className = 'mark';
      mark.dataset.frame = String(scene.frame);
      mark.title = title(scene.name);
      seekMarks.append(mark);
    }
    if (state) placeMarks();
  }

  function placeMarks() {
    for (const mark of seekMarks.children) {
      mark.style.left = `${Math.min(100, (100 * Number(mark.dataset.frame)) / length())}%`;
    }
  }

  // Writes only what changed.
  function render() {
    if (!state) return;
    const frame = currentFrame();
    const time = timeOf(frame);
    if (time !== shown.time) {
      timeText.textContent = time;
      seek.setAttribute('aria-valuetext', time);
      shown.time = time;
    }
    const done = Math.min(1, frame / length());
    if (done !== shown.done && !dragging) {
      seekDone.style.width = `${(100 * done).toFixed(3)}%`;
      seek.setAttribute('aria-valuenow', String(frame));
      shown.done = done;
    }
    if (state.paused !== shown.paused) {
      body.classList.toggle('paused', state.paused);
      playButton.setAttribute('aria-label', state.paused ? 'Play' : 'Pause');
      playButton.title = state.paused ? 'Play (Space)' : 'Pause (Space)';
      shown.paused = state.paused;
      if (state.paused) showBar();
      else if (body.classList.contains('controls-shown')) showBar();
    }
    const scene = scenes[currentScene()].name;
    if (scene !== shown.scene && document.activeElement !== sceneList) {
      sceneList.value = scene;
      shown.scene = scene;
    }
    if (volume !== shown.volume || muted !== shown.muted) {
      volumeSlider.value = String(Math.round((muted ? 0 : volume) * 100));
      body.classList.toggle('muted', muted || volume === 0);
      muteButton.setAttribute('aria-label', muted ? 'Sound on' : 'Mute');
      muteButton.title = muted ? 'Sound on (M)' : 'Mute (M)';
      shown.volume = volume;
      shown.muted = muted;
    }
  }

  // Ten times a second is smooth enough for a bar that moves two pixels a
  // second, and a timer goes on where a page that was frozen (a background
  // tab) may get no animation frames for a while.
  const tickMs = 100;
  let ticker = 0;

  function tick() {
    if (!active) return;
    readState();
    if (!scenesKnown && ticks++ % 5 === 0) refreshScenes();
    if (seek.getAttribute('aria-valuemax') !== String(length())) {
      seek.setAttribute('aria-valuemax', String(length()));
      placeMarks();
    }
    render();
  }

  // --- the bar: shown on a move or a tap, hidden while the show plays untouched -------
  function showBar() {
    body.classList.add('controls-shown');
    clearTimeout(hideTimer);
    if (active && state && !state.paused && !dragging && !bar.matches(':hover')) {
      hideTimer = setTimeout(hideBar, hideAfterMs);
    }
  }

  function hideBar() {
    clearTimeout(hideTimer);
    if (state && state.paused) return;
    body.classList.remove('controls-shown', 'link-offered');
    if (bar.contains(document.activeElement)) document.activeElement.blur();
  }

  // Buttons give the keyboard back to the page at once: Space on a focused
  // button would press it as well as pause.
  function onButton(button, action) {
    button.addEventListener('click', (event) => {
      if (!active || !readState()) return;
      event.stopPropagation();
      button.blur();
      action();
      showBar();
    });
  }

  // The seek bar: a press or drag previews the place, the release goes there.
  function frameAtPointer(event) {
    const box = seek.getBoundingClientRect();
    const fraction = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
    return Math.round(fraction * length());
  }

  function showTip(event) {
    if (!active || !state) return;
    const frame = frameAtPointer(event);
    seekTip.textContent = `${clock(frame)} \u00b7 ${title(scenes[sceneAt(frame)].name)}`;
    const box = seek.getBoundingClientRect();
    const half = seekTip.offsetWidth / 2;
    const x = Math.min(box.width - half, Math.max(half, event.clientX - box.left));
    seekTip.style.left = `${x}px`;
    seek.classList.add('tip-shown');
    if (dragging) seekDone.style.width = `${(100 * frame) / length()}%`;
  }

  seek.addEventListener('pointerdown', (event) => {
    if (!active || !readState() || event.button !== 0) return;
    event.preventDefault();
    dragging = true;
    seek.setPointerCapture(event.pointerId);
    showTip(event);
    showBar();
  });
  seek.addEventListener('pointermove', showTip);
  seek.addEventListener('pointerup', (event) => {
    if (!dragging) return;
    dragging = false;
    seek.classList.remove('tip-shown');
    const frame = frameAtPointer(event);
    seekTo(frame, `${title(scenes[sceneAt(frame)].name)}`);
    shown.done = -1;
    showBar();
  });
  seek.addEventListener('pointercancel', () => {
    dragging = false;
    shown.done = -1;
    seek.classList.remove('tip-shown');
  });
  seek.addEventListener('pointerleave', () => {
    if (!dragging) seek.classList.remove('tip-shown');
  });

  onButton(playButton, togglePause);
  onButton(muteButton, () => setMuted(!muted));
  onButton(linkButton, copyLink);
  onButton(fullScreenButton, toggleFullScreen);
  volumeSlider.addEventListener('input', () => {
    if (!active || !readState()) return;
    setVolume(Number(volumeSlider.value) / 100);
    showBar();
  });
  volumeSlider.addEventListener('change', () => volumeSlider.blur());
  sceneList.addEventListener('change', () => {
    if (!active || !readState()) return;
    const index = sceneList.selectedIndex;
    sceneList.blur();
    seekToScene(index);
    showBar();
  });
  linkBox.addEventListener('keydown', (event) => event.stopPropagation());

  // A mouse shows the bar by moving; a tap on the picture shows it or hides it.
  document.addEventListener('pointermove', (event) => {
    if (active && event.pointerType === 'mouse') showBar();
  });
  let lastPointer = 'mouse';
  stage.addEventListener('pointerdown', (event) => {
    lastPointer = event.pointerType;
    if (!active || bar.contains(event.target)) return;
    if (event.pointerType === 'mouse' || !body.classList.contains('controls-shown')) showBar();
    else hideBar();
  });
  // A mouse leaving the page takes the bar with it (a finger leaves on every lift).
  document.documentElement.addEventListener('pointerleave', (event) => {
    if (active && event.pointerType === 'mouse') hideBar();
  });
  bar.addEventListener('pointerleave', (event) => {
    if (active && event.pointerType === 'mouse') showBar();
  });
  // A double-click, not two taps: a tap that starts the show and one that
  // shows the bar come quickly one after the other.
  stage.addEventListener('dblclick', (event) => {
    if (!active || lastPointer !== 'mouse' || bar.contains(event.target)) return;
    toggleFullScreen();
  });
  const onFullScreenChange = () => {
    if (!inFullScreen()) leftFullScreenAt = performance.now();
    body.classList.toggle('full-screen', inFullScreen());
    fullScreenButton.setAttribute('aria-label', inFullScreen() ? 'Leave full screen' : 'Full screen');
    fullScreenButton.title = inFullScreen() ? 'Leave full screen (F)' : 'Full screen (F)';
  };
  document.addEventListener('fullscreenchange', onFullScreenChange);
  document.addEventListener('webkitfullscreenchange', onFullScreenChange);

  // The bar lives while the page plays the show.
  function onStateChange() {
    const playing = body.dataset.state === 'playing';
    if (playing && !active && connect()) {
      active = true;
      finding = -1;
      readState();
      // The user's volume holds across "Play again".
      api.setVolume(volume);
      api.setMuted(muted ? 1 : 0);
      Object.assign(shown, { time: '', done: -1, paused: null, scene: '', volume: -1, muted: null });
      seek.removeAttribute('aria-valuemax');
      tick();
      ticker = setInterval(tick, tickMs);
    } else if (!playing && active) {
      active = false;
      state = null;
      clearInterval(ticker);
      clearTimeout(hideTimer);
      body.classList.remove('controls-shown', 'paused', 'link-offered');
      osd.classList.remove('shown');
    }
  }
  new MutationObserver(onStateChange).observe(body, { attributes: true, attributeFilter: ['data-state'] });

  // Touch screens are tapped, not clicked.
  const touchScreen = () => matchMedia('(hover: none) and (pointer: coarse)').matches;

  return { takeKey, toggleFullScreen, touchScreen, link };
})();
