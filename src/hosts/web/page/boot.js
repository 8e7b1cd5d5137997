// Starts the game: fetches the runtime and the module at once, the module compiled as it
// streams in, shows how far loading has come, and says in plain words which file failed,
// with a way to try again. Keys and presses made before the program runs are kept and handed
// to it in order, one at each point where it waits, as if typed there. It also registers the
// offline worker and offers a new build once the worker has it whole. The build writes this
// file into index.html, so that it cannot go missing itself; page.js calls Module.start once
// the page knows what to run.
'use strict';
(function () {
  const Module = window.Module = {
    print: function () {},
    printErr: function (text) { console.error(text); },
  };
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    // page.js says so; there is nothing to load.
    document.addEventListener('DOMContentLoaded', function () { element('loading').hidden = true; });
    return;
  }

  function element(id) { return document.getElementById(id); }
  // index.html names the build's files in its preloads, with the module's size.
  const moduleLink = document.querySelector('link[rel=preload][as=fetch]');
  const runtimeLink = document.querySelector('link[rel=preload][as=script]');
  const moduleBytes = Number(moduleLink.dataset.bytes) || 0;
  function fileName(url) { return new URL(url, location.href).pathname.split('/').pop(); }

  // --- What the visitor sees while it loads, and when it fails ---------------------------

  let failed = false;
  let started = false;
  function onPage(then) {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', then);
    else then();
  }
  // A quick start shows its first picture before a visitor would notice a wait: what the page
  // shows besides is laid out after that picture (Module.pictureShown, called by the program's
  // host), or once the wait would be noticed.
  const root = document.documentElement;
  root.classList.add('starting');
  function noticeable() { root.classList.remove('starting'); }
  setTimeout(noticeable, 400);
  Module.pictureShown = function () { setTimeout(noticeable, 0); };
  function progress(fraction) {
    onPage(function () {
      const bar = element('loading-progress');
      if (bar && !failed) bar.value = Math.min(1, fraction);
    });
  }
  // A file that did not arrive, or cannot run: what and why, and a button that fetches it
  // afresh past the browser's cache and loads the page again.
  function fail(what, url, why) {
    if (failed || started) return;
    failed = true;
    noticeable();
    onPage(function () {
      element('loading-text').textContent =
          'Korvane could not start: ' + what + ' (' + fileName(url) + ') ' + why + '.';
      element('loading-progress').hidden = true;
      const retry = element('retry');
      retry.hidden = false;
      retry.focus();
      retry.onclick = function () {
        retry.disabled = true;
        fetch(url, {cache: 'reload'}).catch(function () {}).then(function () { location.reload(); });
      };
      document.documentElement.dataset.loadFailed = fileName(url);
    });
  }
  // Why a script did not load: a script's error event does not say, the server's answer does.
  function scriptFailed(what, url) {
    fetch(url, {method: 'HEAD', cache: 'no-store'}).then(function (response) {
      fail(what, url, response.ok ? 'did not arrive: the download was blocked or cut off'
                                  : answered(response));
    }, function () { fail(what, url, 'did not arrive: the network failed or the download was blocked'); });
  }
  function answered(response) {
    return response.status === 404 ? 'is not on the server (it answered 404 Not Found)'
                                   : 'could not be downloaded (the server answered ' +
                                       (response.status + ' ' + response.statusText).trim() + ')';
  }
  const scripts = {};
  scripts[runtimeLink.href] = "the game's runtime";
  // page.js is named in index.html after this script; its element is looked up when it fails.
  function scriptWhat(url) { return scripts[url] || "the page's script"; }
  window.addEventListener('error', function (event) {
    const target = event.target;
    if (target && target.tagName === 'SCRIPT' && target.src) scriptFailed(scriptWhat(target.src), target.src);
    else if (event.error instanceof SyntaxError && !started &&
             (scripts[event.filename] || /\/page\.[^/]*js$/.test(event.filename)))
      fail(scriptWhat(event.filename), event.filename, 'is damaged or cut short and cannot run');
  }, true);

  // --- The module, compiled while it streams in -----------------------------------------

  // A copy of the body counted as it arrives, for the progress: the browser copies it
  // natively, so the module still streams to the compiler without waiting for this page's
  // script. Resolves to an error when the module is shorter than the build made it.
  function counted(response) {
    const reader = response.body.getReader();
    let received = 0;
    function more() {
      return reader.read().then(function (part) {
        if (part.done) {
          if (!moduleBytes || received === moduleBytes) return null;
          return new Error('arrived cut short (' + received.toLocaleString('en') + ' of ' +
                           moduleBytes.toLocaleString('en') + ' bytes)');
        }
        received += part.value.length;
        if (moduleBytes) progress(0.05 + 0.9 * received / moduleBytes);
        return more();
      });
    }
    return more().catch(function () { return null; });
  }
  const what = "the game's program";
  function compileModule() {
    let short = Promise.resolve(null);
    return fetch(moduleLink.href, {credentials: 'same-origin'}).then(function (response) {
      if (!response.ok) throw new Error(answered(response));
      short = counted(response.clone());
      // Streaming needs the module's own type, whatever the server called it.
      const typed = /^application\/wasm\b/.test(response.headers.get('Content-Type') || '')
                      ? response : new Response(response.body, {headers: {'Content-Type': 'application/wasm'}});
      return WebAssembly.compileStreaming ? WebAssembly.compileStreaming(typed)
                                          : typed.arrayBuffer().then(WebAssembly.compile);
    }, function () {
      throw new Error('did not arrive: the network failed or the download was blocked');
    }).catch(function (error) {
      return short.then(function (cut) {
        if (cut) throw cut;
        if (error instanceof WebAssembly.CompileError) throw new Error('is damaged and cannot run');
        if (error instanceof TypeError) throw new Error('did not arrive: the download was cut off');
        throw error;
      });
    });
  }
  // The loading's moments, for the benchmark: the module compiled, the page ready, the program started.
  function mark(name) {
    performance.clearMarks(name);
    performance.mark(name);
  }
  const compiled = compileModule();
  compiled.then(function () { mark('korvane-compiled'); }, function () {});
  compiled.catch(function (error) { fail(what, moduleLink.href, error.message); });

  // The program runs once page.js has read what to run (a shared game, a kept one).
  let ready;
  const pageReady = new Promise(function (resolve) { ready = resolve; });
  Module.start = function () {
    mark('korvane-page-ready');
    ready();
  };
  Module.locateFile = function (path) { return path === 'korvane.wasm' ? moduleLink.href : path; };
  let runtimeRan = false;  // the runtime asks for its module as the last thing it does
  Module.instantiateWasm = function (imports, receive) {
    runtimeRan = true;
    Promise.all([compiled, pageReady]).then(function (both) {
      return WebAssembly.instantiate(both[0], imports).then(function (instance) {
        receive(instance, both[0]);
      }, function () {
        fail(what, moduleLink.href, 'does not belong with the runtime: they come from two builds');
      });
    }, function () {});
    return {};
  };
  Module.onRuntimeInitialized = function () {
    mark('korvane-started');
    started = true;
    // A shared game replays by itself: keys typed before it began were not meant for it, and
    // those typed during it are the replay's controls, which never wait for the program.
    if (typeof Module.replayText === 'string') {
      held.length = 0;
      handed = true;
    }
    progress(1);
    onPage(function () {
      element('loading').hidden = true;
      if (Module.programRuns) Module.programRuns();
    });
  };

  const runtime = document.createElement('script');
  runtime.src = runtimeLink.href;
  runtime.async = true;
  // A runtime cut short may still parse (it can end between two statements) and then stops
  // before it asks for its module: that, not the kind of error it threw, says it is damaged.
  runtime.addEventListener('load', function () {
    if (!runtimeRan) fail(scripts[runtimeLink.href], runtimeLink.href, 'is damaged or cut short and cannot run');
  });
  document.head.appendChild(runtime);

  // --- Keys and presses before the program runs -----------------------------------------

  // The keys the program reads, and those of them that the browser may still act on.
  const named = ['Enter', 'Escape', 'Esc', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Up',
                 'Down', 'Left', 'Right', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete', 'Cancel',
                 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10'];
  const browsersToo = /^(Home|End|PageUp|PageDown|Insert|Delete|F\d+)$/;
  function gameKey(event) {
    if (event.key === 'Pause' && event.ctrlKey) return true;
    if (event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey) return /^[cC]$/.test(event.key);
    if (event.metaKey || (event.altKey !== event.ctrlKey)) return false;
    return named.indexOf(event.key) >= 0 || [...event.key].length === 1;
  }
  // Keys aimed at the page's own controls (a button, the share link) are theirs.
  function aimedAtControl(event) {
    return event.target instanceof Element && event.target.closest('button, input, a, select, textarea') !== null;
  }
  const held = [];
  let handing = false;  // our own events, on their way to the program
  let handed = false;   // everything before the program's start is handed over
  // Keys and presses made before the page asked its own question (whether to continue a kept
  // game) answer nothing that comes after it.
  function answering(event) {
    if (!handed && event.target instanceof Element && event.target.closest('#message')) held.length = 0;
  }
  window.addEventListener('keydown', function (event) {
    answering(event);
    if (handing || handed || aimedAtControl(event) || !gameKey(event)) return;
    event.stopImmediatePropagation();
    if (!browsersToo.test(event.key)) event.preventDefault();
    held.push({key: event.key, ctrlKey: event.ctrlKey, altKey: event.altKey, shiftKey: event.shiftKey,
               metaKey: event.metaKey});
  }, true);
  window.addEventListener('pointerdown', function (event) {
    answering(event);
    if (handing || handed || !event.isPrimary || event.button !== 0) return;
    // On the picture, which the loading message covers meanwhile; not on the page's question.
    const canvas = element('screen');
    if (!canvas || aimedAtControl(event) || event.target.closest('#message')) return;
    const box = canvas.getBoundingClientRect();
    if (event.clientX < box.left || event.clientX >= box.right || event.clientY < box.top ||
        event.clientY >= box.bottom)
      return;
    event.stopImmediatePropagation();
    event.preventDefault();
    held.push({across: (event.clientX - box.left) / box.width, down: (event.clientY - box.top) / box.height});
  }, true);
  // Called by the program each time it starts to wait: 1 for a key, 2 for a pause's end.
  Module.waits = function (kind) {
    if (handed || kind !== 1) return;
    // After the program has gone to sleep on this wait.
    Promise.resolve().then(handOne);
  };
  function handOne() {
    const next = held.shift();
    if (held.length === 0) handed = true;
    if (!next) return;
    handing = true;
    try {
      if ('key' in next) {
        window.dispatchEvent(new KeyboardEvent('keydown', Object.assign({bubbles: true, cancelable: true}, next)));
      } else if (Module.host) {
        const canvas = Module.canvas;
        Module._korvane_pointer(Module.host, next.across * canvas.width, next.down * canvas.height);
      }
    } finally {
      handing = false;
    }
  }

  // --- The offline worker, and new builds ------------------------------------------------

  // After one visit the site works without a network. A new build's worker fetches all its
  // files past the browser's cache and checks them; then it waits, and the page offers it.
  let asked = false;
  function offer(worker) {
    onPage(function () {
      element('update').hidden = false;
      element('update-reload').onclick = function () {
        asked = true;
        if (worker.state === 'installed') worker.postMessage('activate');
        else location.reload();
      };
    });
  }
  if ('serviceWorker' in navigator && window.isSecureContext) {
    const controlled = navigator.serviceWorker.controller !== null;
    // The new build took over, asked for here or in another tab: this tab reloads only when
    // its visitor asked, and else offers the reload too.
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      if (asked) location.reload();
      else if (controlled) offer({state: 'activated'});
    });
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js', {updateViaCache: 'none'}).then(function (registration) {
        // A page without a worker is the build it loaded; the worker it installs is for the next visit.
        if (!controlled) return;
        function watch(worker) {
          if (!worker) return;
          if (worker.state === 'installed') offer(worker);
          else worker.addEventListener('statechange', function () { if (worker.state === 'installed') offer(worker); });
        }
        watch(registration.waiting);
        watch(registration.installing);
        registration.addEventListener('updatefound', function () { watch(registration.installing); });
      }).catch(function () {});
    });
  }
})();
