// The page around the game: the canvas's size in device pixels, the blinking cursor, pointer
// presses, the touch keys, the fullscreen, screenshot, recording and share buttons, the
// replay of a shared game, the game in progress kept in the browser's storage and the
// end-of-program page. The game itself is korvane.js with korvane.wasm, which boot.js loads; its
// host lives in WebHost.cpp.
'use strict';
(function () {
  const canvas = document.getElementById('screen');
  const message = document.getElementById('message');
  const messageText = document.getElementById('message-text');
  const again = document.getElementById('again');
  const touchKeys = document.getElementById('touch-keys');

  function say(text, offerRestart) {
    messageText.textContent = text;
    again.hidden = !offerRestart;
    message.hidden = false;
    if (offerRestart) again.focus();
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
      say('The game has ended.', true);
    },
    onAbort: function () {
      cursor.show(false);
      say('Korvane stopped because of an error in the page.', false);
    },
  });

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
    const drawn = typeof OffscreenCanvasRenderingContext2D === 'function' && element.transferControlToOffscreen
                    ? element.transferControlToOffscreen() : element;
    const context = drawn.getContext('2d');
    let place = '', colour = '', shown = false, blinks = false, start = 0, on = false, timer = 0;
    function paint(visible, restart) {
      on = visible;
      if (visible) {
        context.fillStyle = colour;
        context.fillRect(0, 0, 1, 1);
      } else {
        context.clearRect(0, 0, 1, 1);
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
    // At a place in the canvas's device pixels; `restart` (a changed picture, a moved cursor)
    // shows it at once and blinks from there, as typing does.
    function show(visible, left, top, width, height, rgb, blinking, restart) {
      if (!visible) {
        shown = false;
        if (on) paint(false);
        schedule();
        return;
      }
      const box = canvas.getBoundingClientRect();
      const toCss = box.width / canvas.width;
      const at = [left, top, width, height].map(function (v) { return v * toCss + 'px'; });
      if (at.join() !== place) {
        place = at.join();
        element.style.left = at[0];
        element.style.top = at[1];
        element.style.width = at[2];
        element.style.height = at[3];
      }
      const hex = '#' + (rgb | 0x1000000).toString(16).slice(1);
      if (restart || !shown || hex !== colour) {
        colour = hex;
        start = performance.now();
        paint(true, true);
      }
      shown = true;
      blinks = blinking;
      if (!blinks && !on) paint(true);
      schedule();
    }
    return {show: show};
  }

  // The canvas is drawn in its real device pixels; the host letterboxes the picture in it.
  function measured(width, height) {
    if (width === Module.canvasSize.width && height === Module.canvasSize.height) return;
    Module.canvasSize = {width: width, height: height};
    if (Module.host) Module._korvane_resized(Module.host);
  }
  function measure() {
    const box = canvas.getBoundingClientRect();
    measured(Math.round(box.width * devicePixelRatio), Math.round(box.height * devicePixelRatio));
  }
  measure();
  if (typeof ResizeObserver === 'function') {
    new ResizeObserver(function (entries) {
      // The exact device pixels where the browser knows them; a zoom that the browser
      // emulates can leave them in CSS pixels, and then the ratio is the better guide.
      const entry = entries[entries.length - 1];
      const exact = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      const box = entry.contentRect;
      if (exact && Math.abs(exact.inlineSize - box.width * devicePixelRatio) <= 1 &&
          Math.abs(exact.blockSize - box.height * devicePixelRatio) <= 1) {
        measured(exact.inlineSize, exact.blockSize);
      } else {
        measure();
      }
    }).observe(canvas);
  } else {
    window.addEventListener('resize', measure);
  }

  // A press of the primary button, pen or finger, in the canvas's device pixels; during the
  // replay of a shared game it pauses or resumes, as Space does.
  canvas.addEventListener('pointerdown', function (event) {
    if (!event.isPrimary || event.button !== 0 || !Module.host) return;
    event.preventDefault();
    if (Module.replaying) {
      window.dispatchEvent(new KeyboardEvent('keydown', {key: ' ', bubbles: true, cancelable: true}));
      return;
    }
    const box = canvas.getBoundingClientRect();
    Module._korvane_pointer(Module.host, (event.clientX - box.left) * canvas.width / box.width,
                            (event.clientY - box.top) * canvas.height / box.height);
  });

  // The touch keys type through the same key handler as the keyboard: only the keys that a
  // tap on the picture cannot stand for (the colour prompts' digits, their editing, and Esc).
  // They show on a screen whose main pointer is a finger, until a real keyboard is used.
  const coarse = window.matchMedia('(pointer: coarse)');
  let keyboardSeen = false;
  function showTouchKeys() { touchKeys.hidden = keyboardSeen || !coarse.matches; }
  showTouchKeys();
  if (coarse.addEventListener) coarse.addEventListener('change', showTouchKeys);
  window.addEventListener('keydown', function (event) {
    if (event.isTrusted && !keyboardSeen) {
      keyboardSeen = true;
      showTouchKeys();
    }
  }, true);
  touchKeys.addEventListener('pointerdown', function (event) {
    const button = event.target.closest('button');
    if (!button) return;
    event.preventDefault();
    window.dispatchEvent(new KeyboardEvent('keydown', {key: button.dataset.key, bubbles: true, cancelable: true}));
  });

  document.getElementById('fullscreen').addEventListener('click', function (event) {
    event.currentTarget.blur();
    const page = document.documentElement;
    if (document.fullscreenElement) document.exitFullscreen();
    else if (page.requestFullscreen) page.requestFullscreen().catch(function () {});
  });
  document.getElementById('screenshot').addEventListener('click', function (event) {
    event.currentTarget.blur();
    if (Module.host) Module._korvane_screenshot(Module.host);
  });

  function twoDigits(n) { return (n < 10 ? '0' : '') + n; }
  Module.saveScreenshot = function (image) {
    const picture = document.createElement('canvas');
    picture.width = image.width;
    picture.height = image.height;
    picture.getContext('2d').putImageData(image, 0, 0);
    const name = fileName();
    picture.toBlob(function (blob) { download(blob, name + '.png'); }, 'image/png');
  };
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
    event.currentTarget.blur();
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
    event.currentTarget.blur();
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
    function offer(entry) {
      return new Promise(function (resolve) {
        const kept = document.getElementById('kept');
        const go = document.getElementById('continue');
        function chosen(resume) {
          kept.hidden = true;
          message.hidden = true;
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
        return claim(key).then(function (mine) {
          // A duplicated tab carries the other tab's id: it is a new tab.
          if (!mine) {
            key = prefix + newId();
            return claim(key);
          }
        }).then(function () {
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
      keep: function (text) {
        if (!store) return;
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
      },
      forget: function () {
        if (store) store.removeItem(key);
      },
    };
  })();

  again.addEventListener('click', function () {
    message.hidden = true;
    delete document.documentElement.dataset.ended;
    if (Module.restart) Module.restart();
  });

  // The program starts once the link's game, if any, is read, or else once the player chose
  // whether to continue a kept game.
  linkedRecording().then(function (text) {
    if (text !== null) Module.replayText = text;
    return (text === null ? keeping.choose() : Promise.resolve()).then(Module.start);
  }, function () {
    say('The game in this link cannot be read: the link is cut short or damaged.', false);
  });
})();
