//# allFunctionsCalledOnLoad
// (That first line asks the browser to compile the whole script while it streams in, off the
// page's main thread: most of it runs before the first frame.)
// The page around the game: the canvas's size in device pixels, the blinking cursor, pointer
// presses, the touch keys, the screen's text for readers, the picture's fit, the fullscreen,
// screenshot, recording and share buttons, the replay of a shared game, the game in progress
// kept in the browser's storage and the end-of-program page. The game itself is korvane.js
// with korvane.wasm, which boot.js loads; its host lives in WebHost.cpp.
'use strict';
(function () {
  const canvas = document.getElementById('screen');
  const message = document.getElementById('message');
  const messageText = document.getElementById('message-text');
  const again = document.getElementById('again');
  const touchKeys = document.getElementById('touch-keys');
  const lastText = document.getElementById('last-text');
  const withoutClock = document.getElementById('without-clock');
  const screenshotButton = document.getElementById('screenshot');
  let touchKeysReady = false;  // set up further down; a message may come before

  function say(text, offerRestart) {
    messageText.textContent = text;
    again.hidden = !offerRestart;
    message.hidden = false;
    // Nothing to photograph while the message covers the screen.
    screenshotButton.hidden = true;
    if (offerRestart) again.focus();
    if (touchKeysReady) showTouchKeys();
  }
  function unsay() {
    message.hidden = true;
    lastText.hidden = withoutClock.hidden = true;
    screenshotButton.hidden = false;
    if (touchKeysReady) showTouchKeys();
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('Korvane needs WebAssembly, which this browser does not have.', false);
    return;
  }

  const cursor = blinkingCursor(document.getElementById('cursor'));
  // boot.js made the runtime's Module, and loads the program.
  const Module = Object.assign(window.Module, {
    canvas: canvas,
    showCursor: cursor.show,
    mark: mark,
    canvasSize: {width: 0, height: 0},
    host: 0,
    print: function () {},
    printErr: function (text) { console.error(text); },
    fault: function (text) {
      cursor.show(false);
      say(text, false);
    },
    keep: function (text) { keeping.keep(text); },
    ended: function (status) {
      keeping.forget();
      cursor.show(false);
      document.documentElement.dataset.ended = String(status);
      // What the program printed last (a *Break*), if the screen was not cleared.
      lastText.textContent = Module.lastText || '';
      lastText.hidden = !Module.lastText;
      say('The game has ended.', true);
    },
    textRow: function (row, text) { screenText.row(row, text); },
    textShown: function () { screenText.shown(); },
    clockRefused: function () {
      const value = new URLSearchParams(location.search).get('clock');
      say('The clock parameter "' + quoted(value) + '" is not HH:MM:SS or HH:MM:SS.hh.', false);
      withoutClock.hidden = false;
      withoutClock.focus();
    },
    // The bar's controls act on the program: until it runs they are there but do nothing.
    programRuns: function () {
      for (const control of document.querySelectorAll('#bar button, #bar select')) control.disabled = false;
    },
    onAbort: function () {
      cursor.show(false);
      say('Korvane stopped because of an error in the page.', false);
    },
  });

  // A value from the address as it stands: printable ASCII as it is, the rest escaped, and a
  // long one cut with an ellipsis and its length.
  function quoted(value) {
    const longest = 40;
    const characters = Array.from(value);
    let text = '';
    for (const c of characters.slice(0, longest)) {
      const code = c.codePointAt(0);
      if (c === '\\' || c === '"') text += '\\' + c;
      else if (code >= 0x20 && code < 0x7f) text += c;
      else if (code < 0x100) text += '\\x' + code.toString(16).toUpperCase().padStart(2, '0');
      else text += '\\u{' + code.toString(16).toUpperCase() + '}';
    }
    if (characters.length > longest) text += '\u2026 (' + characters.length + ' characters)';
    return text;
  }
  withoutClock.addEventListener('click', function () {
    const address = new URL(location.href);
    address.searchParams.delete('clock');
    location.replace(address.href);
  });

  // What the screen says, as the program printed it, for screen readers: a polite live region
  // of the screen's rows that hold words, each row replaced when the program prints over it.
  const screenText = (function () {
    const region = document.getElementById('screen-text');
    const rows = [];
    const changed = new Map();
    return {
      rows: rows,
      row: function (row, text) { changed.set(row, text); },
      shown: function () {
        for (const [row, text] of changed) {
          rows[row] = text;
          const id = 'screen-row-' + row;
          let line = document.getElementById(id);
          const words = /[A-Za-z0-9]/.test(text);
          if (!words) {
            if (line) line.remove();
            continue;
          }
          if (!line) {
            line = document.createElement('p');
            line.id = id;
            line.dataset.row = row;
            let after = null;
            for (const other of region.children) {
              if (Number(other.dataset.row) > row) {
                after = other;
                break;
              }
            }
            region.insertBefore(line, after);
          }
          line.textContent = text.trim();
        }
        changed.clear();
        chooseTouchKeys();
      },
    };
  })();

  // The page's moments for the benchmark and the tests, as the browser's User Timing marks.
  // Only the latest of each name is kept, so a long session holds one of each however long it
  // runs; a reader that wants every one observes them (PerformanceObserver) as they are made.
  function mark(name, detail) {
    performance.clearMarks(name);
    return performance.mark(name, {detail: detail === undefined ? null : detail});
  }

  // The cursor is a one-pixel canvas stretched over its cells, drawn through an OffscreenCanvas
  // where there is one: then a blink is that canvas's own small frame, without the page's
  // (no style, paint or commit, no copy of the picture's canvas), and the program sleeps on.
  function blinkingCursor(element) {
    // The adapters toggled the cursor every 16 frames of their 70 Hz picture.
    const halfPeriod = 229;
    // Made when the program first shows the cursor, after its first frame: handing the canvas
    // over and making its context cost the page's start several milliseconds.
    let context = null;
    function drawing() {
      if (context) return context;
      const drawn = typeof OffscreenCanvasRenderingContext2D === 'function' && element.transferControlToOffscreen
                      ? element.transferControlToOffscreen() : element;
      return context = drawn.getContext('2d');
    }
    let place = '', colour = '', shown = false, asked = false, blinks = false, start = 0, on = false, timer = 0;
    function paint(visible, restart) {
      on = visible;
      const pen = drawing();
      if (visible) {
        pen.fillStyle = colour;
        pen.fillRect(0, 0, 1, 1);
      } else {
        pen.clearRect(0, 0, 1, 1);
      }
      mark('korvane-cursor', {shown: visible, restart: restart === true});
    }
    // One timer for each toggle, set for the phase's next boundary: late timers do not add up.
    // The boundary counts as reached a little early, as a timer can fire by the coarse
    // clock of performance.now(); else a second timer would follow at once.
    function schedule() {
      clearTimeout(timer);
      timer = 0;
      if (!shown || !blinks) return;
      const since = performance.now() - start;
      const half = Math.floor(since / halfPeriod + 0.01);
      if ((half % 2 === 0) !== on) paint(!on);
      timer = setTimeout(schedule, Math.max(0, (half + 1) * halfPeriod - since));
    }
    // A reader who asks for less motion gets a steady cursor.
    const still = window.matchMedia('(prefers-reduced-motion: reduce)');
    if (still.addEventListener) {
      still.addEventListener('change', function () {
        blinks = asked && !still.matches;
        if (shown && !blinks && !on) paint(true);
        schedule();
      });
    }
    // At a place in the canvas's device pixels; `restart` (a changed picture, a moved cursor)
    // shows it at once and blinks from there, as typing does.
    function show(visible, left, top, width, height, rgb, blinking, restart) {
      if (!visible) {
        shown = false;
        if (on) paint(false);
        schedule();
        return;
      }
      // In whole device pixels from the canvas's own device-pixel origin, as the picture is. A
      // box's left, top and size are snapped to whole CSS pixels, which at a ratio above 1 can
      // move the cursor a device pixel; a transform of a one-pixel box is not snapped.
      const r = placed.ratio;
      const at = 'translate(' + (placed.x + left) / r + 'px, ' + (placed.y + top) / r + 'px) scale(' + width / r + ', ' +
                 height / r + ')';
      Module.cursorPlace = [left, top, width, height];
      if (at !== place) {
        place = at;
        element.style.transform = at;
      }
      const hex = '#' + (rgb | 0x1000000).toString(16).slice(1);
      if (restart || !shown || hex !== colour) {
        colour = hex;
        start = performance.now();
        paint(true, true);
      }
      shown = true;
      asked = blinking;
      blinks = asked && !still.matches;
      if (!blinks && !on) paint(true);
      schedule();
    }
    return {show: show};
  }

  // The canvas is drawn in its real device pixels; the host places the picture in it. The
  // canvas's box is set to a whole number of device pixels at a whole device pixel of the
  // stage, so that the browser shows the canvas's pixels as they are, unresampled.
  const stage = document.getElementById('stage');
  const placed = {x: 0, y: 0, ratio: 1};
  function measured(width, height) {
    if (width === Module.canvasSize.width && height === Module.canvasSize.height) return;
    Module.canvasSize = {width: width, height: height};
    if (Module.host) Module._korvane_resized(Module.host);
  }
  // The browser shows a canvas unresampled only in a box of whole CSS pixels at a whole CSS
  // pixel (it lays out in fractions of one, and composites in whole ones): so the canvas's
  // device pixels come in steps of this many (2 at a ratio of 2, 3 at 3 or 1.5, 7 at 1.75).
  function deviceStep(ratio) {
    for (let step = 1; step <= 64; ++step) {
      const units = step / ratio;
      if (Math.abs(units - Math.round(units)) < 1e-6) return step;
    }
    return 1;
  }
  function measure() {
    const ratio = devicePixelRatio;
    const step = deviceStep(ratio);
    const box = stage.getBoundingClientRect();
    const inward = function (v, round) { return round(v * ratio / step + (round === Math.ceil ? -1e-3 : 1e-3)) * step; };
    const left = inward(box.left, Math.ceil), top = inward(box.top, Math.ceil);
    const right = inward(box.right, Math.floor), bottom = inward(box.bottom, Math.floor);
    const width = Math.max(0, right - left), height = Math.max(0, bottom - top);
    placed.x = left - box.left * ratio;
    placed.y = top - box.top * ratio;
    placed.ratio = ratio;
    canvas.style.left = placed.x / ratio + 'px';
    canvas.style.top = placed.y / ratio + 'px';
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    measured(width, height);
  }
  measure();
  if (typeof ResizeObserver === 'function') new ResizeObserver(measure).observe(stage);
  window.addEventListener('resize', measure);
  // A zoom or a move to another screen changes the ratio without always resizing the stage.
  (function watchRatio() {
    const query = window.matchMedia('(resolution: ' + devicePixelRatio + 'dppx)');
    const changed = function () {
      measure();
      watchRatio();
    };
    if (query.addEventListener) query.addEventListener('change', changed, {once: true});
  })();

  // The picture's fit, remembered: the sharp 4:3 picture as large as it goes, or exact
  // whole device pixels per screen pixel with bars around.
  const fitChoice = document.getElementById('picture');
  Module.pictureFit = 'sharp';
  try {
    if (localStorage.getItem('korvane-picture') === 'exact') Module.pictureFit = 'exact';
  } catch (e) {}
  fitChoice.value = Module.pictureFit;
  // Chosen other than by the keyboard, the list gives the keys back to the game.
  let keyed = false;
  fitChoice.addEventListener('pointerdown', function () { keyed = false; });
  fitChoice.addEventListener('keydown', function () { keyed = true; });
  fitChoice.addEventListener('change', function () {
    if (!keyed) fitChoice.blur();
    Module.pictureFit = fitChoice.value === 'exact' ? 'exact' : 'sharp';
    try {
      localStorage.setItem('korvane-picture', Module.pictureFit);
    } catch (e) {}
    if (Module.host) Module._korvane_resized(Module.host);
  });

  // The page's own controls keep the keys that work them while they have the focus: Tab and
  // Shift+Tab move between them, Enter and Space press them, a list's arrows choose. The
  // game has every other key, as it has every key while the focus is on the page itself.
  window.addEventListener('keydown', function (event) {
    const control = document.activeElement;
    if (!control || control === document.body || control === canvas) return;
    // A list reached by the keyboard takes its arrows; one the pointer left focused does not.
    const list = control.tagName === 'SELECT' && event.key.startsWith('Arrow') && control.matches(':focus-visible');
    if (event.key === 'Enter' || event.key === ' ' || event.key === 'Tab' || list) event.stopImmediatePropagation();
  }, true);

  // A press of the primary button or pen acts when it goes down, as in the window; a finger
  // acts on a tap: down and up near the same point, with no second finger meanwhile, so that
  // a swipe or a pinch presses nothing. During the replay of a shared game a press pauses or
  // resumes, as Space does.
  function pressAt(clientX, clientY) {
    if (!Module.host) return;
    if (Module.replaying) {
      window.dispatchEvent(new KeyboardEvent('keydown', {key: ' ', bubbles: true, cancelable: true}));
      return;
    }
    const box = canvas.getBoundingClientRect();
    Module._korvane_pointer(Module.host, (clientX - box.left) * canvas.width / box.width,
                            (clientY - box.top) * canvas.height / box.height);
  }
  const tapSlop = 12;  // CSS pixels a finger may drift in a tap
  let tap = null;
  const fingers = new Set();
  canvas.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch') {
      fingers.add(event.pointerId);
      tap = fingers.size === 1 && event.isPrimary ? {id: event.pointerId, x: event.clientX, y: event.clientY} : null;
      return;
    }
    if (!event.isPrimary || event.button !== 0 || !Module.host) return;
    event.preventDefault();
    pressAt(event.clientX, event.clientY);
  });
  canvas.addEventListener('pointermove', function (event) {
    if (tap && event.pointerId === tap.id && Math.hypot(event.clientX - tap.x, event.clientY - tap.y) > tapSlop) tap = null;
  });
  canvas.addEventListener('pointerup', function (event) {
    fingers.delete(event.pointerId);
    if (!tap || event.pointerId !== tap.id) return;
    const at = tap;
    tap = null;
    if (Math.hypot(event.clientX - at.x, event.clientY - at.y) <= tapSlop) pressAt(at.x, at.y);
  });
  canvas.addEventListener('pointercancel', function (event) {
    fingers.delete(event.pointerId);
    tap = null;
  });

  // The touch keys type through the same key handler as the keyboard: the keys that the screen
  // asks for at the moment, read from what it says: "any key", numbered choices, letters in
  // brackets or quotes, the arrows and Enter on a screen of quoted commands, and the digits
  // with their editing where a number is being typed. They show on a screen whose main
  // pointer is a finger, until a real keyboard is used. Esc and Q, which end the game at
  // once, take a second tap.
  const coarse = window.matchMedia('(pointer: coarse)');
  const play = document.getElementById('play');
  let keyboardSeen = false;
  function showTouchKeys() {
    touchKeys.hidden = keyboardSeen || !coarse.matches;
    play.classList.toggle('with-keys', !touchKeys.hidden);
    if (!touchKeys.hidden) chooseTouchKeys();
  }
  function chooseTouchKeys() {
    const wanted = new Set();
    if (!message.hidden) {
      // The end page: Enter presses "Play again", the rest have nothing to do.
      if (!again.hidden) wanted.add('Enter');
    } else {
      const text = screenText.rows.filter(Boolean).join('\n');
      const choices = Array.from(text.matchAll(/^\s*(\d)\.\s/gm), function (m) { return m[1]; });
      const typing = Module.cursor && Module.waiting === 1 && !/any key/i.test(text) && !choices.length;
      if (/any key/i.test(text)) wanted.add(' ');
      if (typing) {
        for (const key of '0123456789') wanted.add(key);
        wanted.add('Backspace').add('Enter');
      } else {
        for (const key of choices) wanted.add(key);
        const question = text.match(/\[([A-Z])\/([A-Z])\]/);
        if (question) wanted.add(question[1].toLowerCase()).add(question[2].toLowerCase());
        const commands = Array.from(text.matchAll(/"([A-Z])"[a-z]/g), function (m) { return m[1].toLowerCase(); });
        if (commands.length && !question) {
          for (const key of commands) wanted.add(key);
          for (const key of ['ArrowLeft', 'ArrowUp', 'ArrowDown', 'ArrowRight', 'Enter', 'Escape']) wanted.add(key);
        }
      }
    }
    for (const button of touchKeys.querySelectorAll('button')) {
      button.hidden = !wanted.has(button.dataset.key);
      if (button.hidden) unconfirm(button);
    }
  }
  function unconfirm(button) {
    if (!button.classList.contains('confirm')) return;
    clearTimeout(button.confirmTimer);
    button.classList.remove('confirm');
    button.textContent = button.dataset.label;
  }
  touchKeysReady = true;
  showTouchKeys();
  if (coarse.addEventListener) coarse.addEventListener('change', showTouchKeys);
  window.addEventListener('keydown', function (event) {
    if (event.isTrusted && !keyboardSeen) {
      keyboardSeen = true;
      showTouchKeys();
    }
  }, true);
  // Each key listens for itself: a container that listened would draw a finger's touch near
  // the picture's edge to it (browsers move a touch to what handles it nearby).
  for (const key of touchKeys.querySelectorAll('button')) {
    key.addEventListener('pointerdown', function (event) { event.preventDefault(); });
    key.addEventListener('click', touchKeyPressed);
  }
  function touchKeyPressed(event) {
    const button = event.currentTarget;
    if (!message.hidden) {
      if (button.dataset.key === 'Enter' && !again.hidden) again.click();
      return;
    }
    // Any other key is no second tap.
    for (const other of touchKeys.querySelectorAll('button.confirm')) {
      if (other !== button) unconfirm(other);
    }
    if (button.dataset.confirm && !button.classList.contains('confirm')) {
      button.dataset.label = button.textContent;
      button.textContent = button.dataset.confirm;
      button.classList.add('confirm');
      button.confirmTimer = setTimeout(function () { unconfirm(button); }, 3000);
      return;
    }
    unconfirm(button);
    window.dispatchEvent(new KeyboardEvent('keydown', {key: button.dataset.key, bubbles: true, cancelable: true}));
  }

  // A button clicked with the pointer gives the keys back to the game; one pressed from the
  // keyboard keeps the focus, and the reader's place.
  document.getElementById('fullscreen').addEventListener('click', function (event) {
    if (event.detail) event.currentTarget.blur();
    const page = document.documentElement;
    if (document.fullscreenElement) document.exitFullscreen();
    else if (page.requestFullscreen) page.requestFullscreen().catch(function () {});
  });
  screenshotButton.addEventListener('click', function (event) {
    if (event.detail) event.currentTarget.blur();
    if (Module.host) Module._korvane_screenshot(Module.host);
  });

  function twoDigits(n) { return (n < 10 ? '0' : '') + n; }
  // The screenshot as the native program saves it: an 8-bit indexed PNG of the screen's
  // palette indices, its pHYs chunk giving the pixels' shape (5 : 6).
  Module.saveScreenshot = function (shot) {
    const name = fileName();
    indexedPng(shot).then(function (blob) { download(blob, name + '.png'); });
  };
  // Made at the first screenshot, not while the page starts.
  let crcTable = null;
  function crcs() {
    return crcTable = crcTable || Array.from({length: 256}, function (_, n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      return c >>> 0;
    });
  }
  function chunk(kind, body) {
    const crcTable = crcs();
    const out = new Uint8Array(12 + body.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, body.length);
    for (let i = 0; i < 4; ++i) out[4 + i] = kind.charCodeAt(i);
    out.set(body, 8);
    let crc = 0xffffffff;
    for (let i = 4; i < 8 + body.length; ++i) crc = crcTable[(crc ^ out[i]) & 255] ^ (crc >>> 8);
    view.setUint32(8 + body.length, (crc ^ 0xffffffff) >>> 0);
    return out;
  }
  function indexedPng(shot) {
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, shot.width);
    view.setUint32(4, shot.height);
    header.set([8, 3, 0, 0, 0], 8);
    // pHYs gives pixels per unit along each axis: the narrower pixel has more of them.
    const shape = new Uint8Array(9);
    new DataView(shape.buffer).setUint32(0, shot.aspect[1]);
    new DataView(shape.buffer).setUint32(4, shot.aspect[0]);
    const rows = new Uint8Array((shot.width + 1) * shot.height);
    for (let y = 0; y < shot.height; ++y)
      rows.set(shot.indices.subarray(y * shot.width, (y + 1) * shot.width), y * (shot.width + 1) + 1);
    const zlib = new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Response(zlib).arrayBuffer().then(function (data) {
      const parts = [new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
                     chunk('PLTE', shot.palette)];
      if (shot.aspect[0] !== shot.aspect[1]) parts.push(chunk('pHYs', shape));
      parts.push(chunk('IDAT', new Uint8Array(data)), chunk('IEND', new Uint8Array(0)));
      return new Blob(parts, {type: 'image/png'});
    });
  }
  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }
  function fileName() {
    const t = new Date();
    return 'korvane-' + t.getFullYear() + twoDigits(t.getMonth() + 1) + twoDigits(t.getDate()) + '-' +
           twoDigits(t.getHours()) + twoDigits(t.getMinutes()) + twoDigits(t.getSeconds());
  }

  // The recording of the run in progress, whole as if it ended now, or of the run that ended;
  // a shared game's holds what was replayed of it and what was played after.
  function recording() {
    if (typeof Module._korvane_recording !== 'function') return '';
    Module.recordingText = '';
    Module._korvane_recording();
    return Module.recordingText;
  }
  document.getElementById('save-recording').addEventListener('click', function (event) {
    if (event.detail) event.currentTarget.blur();
    const text = recording();
    if (text) download(new Blob([text], {type: 'text/plain'}), fileName() + '.rec');
  });

  // A shared game is its recording in the link: deflated where the browser can (else
  // gzipped, which its first bytes say), in base64url after #replay=.
  const replayPrefix = '#replay=';
  const shareLink = document.getElementById('share-link');
  function compressed(text) {
    let format = 'deflate-raw';
    try {
      new CompressionStream(format);
    } catch (e) {
      format = 'gzip';
    }
    return new Response(new Blob([text]).stream().pipeThrough(new CompressionStream(format))).arrayBuffer();
  }
  function base64url(buffer) {
    const bytes = new Uint8Array(buffer);
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  document.getElementById('share').addEventListener('click', function (event) {
    if (event.detail) event.currentTarget.blur();
    const text = recording();
    if (!text || typeof CompressionStream !== 'function') return;
    compressed(text).then(function (buffer) {
      const link = location.href.split('#')[0] + replayPrefix + base64url(buffer);
      shareLink.value = link;
      shareLink.hidden = false;
      Module.shareLink = link;
      if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(link).catch(function () {});
    });
  });
  // Focused, the link is selected whole for copying; it gives the keys back to the game at once.
  shareLink.addEventListener('focus', function () { shareLink.select(); });
  shareLink.addEventListener('keydown', function (event) { event.stopPropagation(); }, true);

  // The link's recording, as text; longer than the program reads (4 MB), it is refused before
  // it is all inflated.
  const longestRecording = 4 << 20;
  function linkedRecording() {
    if (!location.hash.startsWith(replayPrefix)) return Promise.resolve(null);
    return new Promise(function (resolve) {
      const binary = atob(location.hash.slice(replayPrefix.length).replace(/-/g, '+').replace(/_/g, '/'));
      const bytes = Uint8Array.from(binary, function (c) { return c.charCodeAt(0); });
      const format = bytes[0] === 0x1f && bytes[1] === 0x8b ? 'gzip' : 'deflate-raw';
      resolve(new Blob([bytes]).stream().pipeThrough(new DecompressionStream(format)).getReader());
    }).then(function (reader) {
      const parts = [];
      let total = 0;
      function more() {
        return reader.read().then(function (part) {
          if (part.done) return new TextDecoder().decode(concat(parts, total));
          total += part.value.length;
          if (total > longestRecording) {
            reader.cancel();
            throw new Error('too long');
          }
          parts.push(part.value);
          return more();
        });
      }
      return more();
    });
  }
  function concat(parts, total) {
    const all = new Uint8Array(total);
    let at = 0;
    for (const part of parts) {
      all.set(part, at);
      at += part.length;
    }
    return all;
  }
  // A link pasted into this page's address replays at once, as a link opened afresh does.
  window.addEventListener('hashchange', function () {
    if (location.hash.startsWith(replayPrefix)) location.reload();
  });

  // The recording of the game in progress is kept in localStorage as it goes, under a key of
  // this tab's (its id in sessionStorage, which a reload keeps), so that a reload, a crash or
  // a reopened tab can continue it. Each open page holds a Web Lock named by its key: a game
  // whose lock nobody holds belongs to no open tab, and a tab without a game of its own (a
  // reopened one) offers the most recent of those. Games of other tabs not saved for 30 days
  // go, and beyond the 8 saved last; a game longer than the program reads is not kept.
  const keeping = (function () {
    const prefix = 'korvane-game:';
    const oldest = 30 * 24 * 3600 * 1000;
    const most = 8;
    let store = null;
    try {
      store = window.localStorage;
      store.getItem(prefix);
    } catch (e) {
      store = null;
    }
    function newId() {
      const id = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
      try {
        sessionStorage.setItem('korvane-tab', id);
      } catch (e) {}
      return id;
    }
    let id = null;
    try {
      id = sessionStorage.getItem('korvane-tab');
    } catch (e) {}
    let key = prefix + (id || newId());
    // While this tab's lock is being taken, what is kept waits for it: a duplicated tab learns
    // only then that its key is the other tab's.
    let claiming = null;
    function whenOwn(then) {
      if (claiming) claiming.then(then);
      else then();
    }

    function read(name) {
      try {
        const entry = JSON.parse(store.getItem(name));
        if (entry && typeof entry.at === 'number' && typeof entry.text === 'string') return entry;
      } catch (e) {}
      return null;
    }
    function others() {
      const found = [];
      for (let i = 0; i < store.length; ++i) {
        const name = store.key(i);
        if (name && name.startsWith(prefix) && name !== key) found.push({name: name, entry: read(name)});
      }
      return found;
    }
    function prune(all) {
      const now = Date.now();
      const left = others().filter(function (other) {
        if (other.entry && now - other.entry.at < oldest) return true;
        store.removeItem(other.name);
        return false;
      });
      left.sort(function (a, b) { return b.entry.at - a.entry.at; });
      for (const other of left.slice(all ? 0 : most)) store.removeItem(other.name);
    }
    // Held for the page's life when it is free; resolves to whether it was.
    function claim(name) {
      if (!navigator.locks) return Promise.resolve(true);
      return new Promise(function (resolve) {
        navigator.locks.request(name, {ifAvailable: true}, function (lock) {
          resolve(lock !== null);
          return lock === null ? null : new Promise(function () {});
        });
      });
    }
    // The most recent game of no open tab, claimed; null without one or without Web Locks.
    function unclaimed() {
      if (!navigator.locks) return Promise.resolve(null);
      const candidates = others().filter(function (other) { return other.entry; });
      candidates.sort(function (a, b) { return b.entry.at - a.entry.at; });
      function next(i) {
        if (i >= candidates.length) return Promise.resolve(null);
        return claim(candidates[i].name).then(function (mine) { return mine ? candidates[i] : next(i + 1); });
      }
      return next(0);
    }
    // This tab's key, claimed; a duplicated tab carries the other tab's id: it is a new tab.
    function claimOwn() {
      return claim(key).then(function (mine) {
        if (mine) return;
        key = prefix + newId();
        return claim(key);
      });
    }
    // Claimed meanwhile, while the program starts: what is kept waits for it.
    function claimOwnMeanwhile() {
      claiming = claimOwn().then(function () { claiming = null; });
    }
    function offer(entry) {
      return new Promise(function (resolve) {
        const kept = document.getElementById('kept');
        const go = document.getElementById('continue');
        function chosen(resume) {
          kept.hidden = true;
          unsay();
          go.onclick = document.getElementById('afresh').onclick = null;
          resolve(resume);
        }
        go.onclick = function () { chosen(true); };
        document.getElementById('afresh').onclick = function () { chosen(false); };
        say('A game in progress was kept in this browser.', false);
        kept.hidden = false;
        go.focus();
      }).then(function (resume) {
        if (resume) Module.resumeText = entry.text;
        else store.removeItem(key);
      });
    }
    return {
      // Before the program starts: offers this tab's game, or else a game of no open tab.
      choose: function () {
        if (!store) return Promise.resolve();
        prune(false);
        // Nothing kept, as on a first visit: nothing to offer whoever holds which lock, so the
        // program starts at once and the lock is taken meanwhile.
        if (!read(key) && others().length === 0) {
          claimOwnMeanwhile();
          return Promise.resolve();
        }
        return claimOwn().then(function () {
          const own = read(key);
          if (own) return own;
          store.removeItem(key);
          return unclaimed().then(function (found) {
            if (!found) return null;
            key = found.name;
            try {
              sessionStorage.setItem('korvane-tab', key.slice(prefix.length));
            } catch (e) {}
            return found.entry;
          });
        }).then(function (entry) {
          if (entry) return offer(entry);
        });
      },
      // Before a shared game replays: this tab's own game, if any, is left to be offered by a
      // tab without one, and what the player plays on from the shared game is kept apart.
      hold: function () {
        if (!store) return;
        if (read(key)) key = prefix + newId();
        claimOwnMeanwhile();
      },
      keep: function (text) {
        if (!store) return;
        // The game is the player's own now, not the link's: a reload continues it rather than
        // replaying the shared game from its start.
        if (location.hash.startsWith(replayPrefix)) history.replaceState(history.state, '', location.href.split('#')[0]);
        whenOwn(function () { write(text); });
      },
      forget: function () {
        if (store) whenOwn(function () { store.removeItem(key); });
      },
    };
    function write(text) {
      if (text.length > longestRecording) {
        store.removeItem(key);
        return;
      }
      const value = JSON.stringify({at: Date.now(), text: text});
      try {
        store.setItem(key, value);
      } catch (e) {
        // Full: the other tabs' games give way to the one being played.
        try {
          prune(true);
          store.setItem(key, value);
        } catch (e2) {
          store.removeItem(key);
        }
      }
    }
  })();

  // Play again starts the program afresh, at its title, as running it again does.
  again.addEventListener('click', function () {
    unsay();
    delete document.documentElement.dataset.ended;
    if (Module.restart) Module.restart();
  });

  // The program starts once the link's game, if any, is read, or else once the player chose
  // whether to continue a kept game.
  linkedRecording().then(function (text) {
    if (text === null) return keeping.choose().then(Module.start);
    Module.replayText = text;
    keeping.hold();
    Module.start();
  }, function () {
    say('The game in this link cannot be read: the link is cut short or damaged.', false);
  });
})();
