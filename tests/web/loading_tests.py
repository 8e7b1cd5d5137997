#!/usr/bin/python3
"""The page's loading in headless Chromium: releases over an old build at the same address,
files that do not arrive, and keys typed while the page loads on a slow network.

Builds are made as the web build makes them (MakeSite.cmake), from the page's sources and the
web build's runtime and module; a second build differs in every file that the page loads.
The server serves whichever build a test puts in its folder, with the headers the test asks
for, and can leave out a file, cut it short or hold a request. Run by tests/web/run with the
other browser tests (browser_tests.py runs this file's tests too).
"""

import functools
import hashlib
import http.server
import io
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser_tests as web

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGE = os.path.join(ROOT, "src", "hosts", "web", "page")
MAKE_SITE = os.path.join(ROOT, "src", "hosts", "web", "MakeSite.cmake")
CORE = os.environ.get("KORVANE_WEB_CORE", os.path.join(ROOT, "build", "web", "src", "hosts", "web"))
ART = os.environ.get("KORVANE_ART", os.path.join(ROOT, "build", "ci", "tools", "icons", "korvane-art"))
DAY = 24 * 3600


# --- Builds --------------------------------------------------------------------------------


class Build:
    """A site as the build makes it: its folder, its name and each file's SHA-256."""

    def __init__(self, folder):
        self.folder = folder
        self.digests = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as f:
                self.digests[name] = hashlib.sha256(f.read()).hexdigest()
        with open(os.path.join(folder, "index.html")) as f:
            self.id = re.search(r'<meta name="korvane-build" content="([0-9a-f]+)">', f.read()).group(1)

    def named(self, stem, extension):
        """The build's file of that kind, as its contents name it (korvane.0123456789ab.js)."""
        pattern = re.escape(stem) + r"\.[0-9a-f]{12}" + re.escape(extension)
        return next(n for n in self.digests if re.fullmatch(pattern, n))

    def cached(self):
        """What a worker that keeps this build holds: every file but itself, and the folder's page."""
        held = {n: d for n, d in self.digests.items() if n != "sw.js"}
        held["./"] = self.digests["index.html"]
        return held


def wasm_custom_section(name, payload):
    """A custom section, which a module may carry anywhere without changing what it does."""
    def leb(n):
        out = bytearray()
        while True:
            byte, n = n & 0x7F, n >> 7
            out.append(byte | (0x80 if n else 0))
            if not n:
                return bytes(out)
    body = leb(len(name)) + name + payload
    return b"\x00" + leb(len(body)) + body


def make_build(folder, mark=None):
    """The site built into folder; with a mark, a build whose page script, runtime and module
    all differ from the unmarked one's."""
    sources = tempfile.mkdtemp(prefix="korvane-build-")
    try:
        page = os.path.join(sources, "page")
        core = os.path.join(sources, "core")
        shutil.copytree(PAGE, page)
        os.makedirs(core)
        for name in ["korvane.js", "korvane.wasm"]:
            shutil.copy(os.path.join(CORE, name), core)
        if mark:
            for path in [os.path.join(page, "page.js"), os.path.join(core, "korvane.js")]:
                with open(path, "a") as f:
                    f.write(f"\n// build {mark}\n")
            with open(os.path.join(core, "korvane.wasm"), "ab") as f:
                f.write(wasm_custom_section(b"build", mark.encode()))
        subprocess.run(["cmake", f"-DSITE={folder}", f"-DPAGE={page}", f"-DCORE={core}", f"-DART={ART}", "-P",
                        MAKE_SITE], check=True, capture_output=True)
    finally:
        shutil.rmtree(sources)
    return Build(folder)


# --- A server whose builds and headers the test chooses ------------------------------------


class Handler(http.server.SimpleHTTPRequestHandler):

    def __init__(self, request, address, server):
        super().__init__(request, address, server, directory=server.root)

    def log_message(self, *args):
        pass

    def end_headers(self):
        for name, value in self.server.headers.items():
            self.send_header(name, value)
        super().end_headers()

    def name(self):
        return self.path.split("?")[0].rsplit("/", 1)[-1]

    def do_GET(self):
        self.server.requests.append((self.path, self.headers.get("Cache-Control")))
        hold = self.server.holds.get(self.name())
        # Only the worker's fetches, which go past the browser's cache (no-cache), are held.
        if hold and self.headers.get("Cache-Control") == "no-cache":
            hold[0].set()
            hold[1].wait(web.WAIT)
        super().do_GET()

    def send_head(self):
        name = self.name()
        if name in self.server.missing:
            self.send_error(404)
            return None
        if name in self.server.cut or name in self.server.cut_between:
            with open(self.translate_path(self.path), "rb") as f:
                data = f.read()
            data = data[:len(data) // 2]
            # Cut after a whole statement, a script that still parses and stops half-way.
            if name in self.server.cut_between:
                data = data[:data.rindex(b";") + 1]
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(name))
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            return io.BytesIO(data)
        return super().send_head()


class Server:
    """Serves a folder of its own on 127.0.0.1, where a test puts builds in sub-folders."""

    def __init__(self, headers=None):
        self.root = tempfile.mkdtemp(prefix="korvane-served-")
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.root = self.root
        self.server.headers = dict(headers or {})
        self.server.requests, self.server.missing, self.server.cut, self.server.holds = [], set(), set(), {}
        self.server.cut_between = set()
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.running = True

    def put(self, build, folder, age=0):
        """Serves the build in the folder from now on, in place of what was there; its files
        `age` seconds old."""
        target = os.path.join(self.root, folder)
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(build.folder, target)
        when = time.time() - age
        for name in os.listdir(target):
            os.utime(os.path.join(target, name), (when, when))

    def hold(self, name):
        """Holds the worker's next fetch of the file until release() is called: (arrived, release)."""
        self.server.holds[name] = (threading.Event(), threading.Event())
        return self.server.holds[name]

    def stop(self):
        if self.running:
            for arrived, release in self.server.holds.values():
                release.set()
            self.server.shutdown()
            self.server.server_close()
            self.running = False

    def remove(self):
        self.stop()
        shutil.rmtree(self.root, ignore_errors=True)


# --- Looking at the page -------------------------------------------------------------------


def shown_build(driver):
    return driver.execute_script(
        "const m = document.querySelector('meta[name=korvane-build]'); return m ? m.content : null")


def loaded_files(driver):
    """The names of the files the page loaded, as the browser counted them."""
    return set(driver.execute_script(
        "return performance.getEntriesByType('resource').map(e => new URL(e.name).pathname.split('/').pop())"))


def differing_pixels(driver, expected):
    """How many of the screen's pixels differ from the headless screenshot; -1 for another mode."""
    picture, _ = web.page_picture(driver)
    _, _, rows, palette = web.decode_png(web.read_file(expected))
    if (len(picture[0]), len(picture)) != (len(rows[0]), len(rows)):
        return -1
    return sum(picture[y][x][:3] != palette[i] for y, row in enumerate(rows) for x, i in enumerate(row))


def at_title(driver):
    web.wait_for(driver, lambda s: s[0] == 1 and s[1] >= 1, "the title's pause")


def until_controlled(driver, url):
    """Loads the page until a service worker controls it: the worker has kept its files."""
    def controlled():
        if driver.execute_script("return !!navigator.serviceWorker.controller"):
            return True
        driver.get(url)
        return False
    web.wait_until(controlled, bool, "a page that the service worker controls")


# Every cache of the origin, as {cache: {file or './': SHA-256}}, the file named by its path
# within the cache's folder.
CACHES = """
const done = arguments[arguments.length - 1];
(async () => {
  const all = {};
  const hex = b => Array.from(new Uint8Array(b), x => x.toString(16).padStart(2, '0')).join('');
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    all[name] = {};
    for (const request of await cache.keys()) {
      const path = new URL(request.url).pathname;
      const body = await (await cache.match(request)).arrayBuffer();
      all[name][path] = hex(await crypto.subtle.digest('SHA-256', body));
    }
  }
  return all;
})().then(done, e => done(String(e)));
"""


def caches_of(driver, origin, folder):
    """The caches whose files lie in the folder, each as {name within it: SHA-256}."""
    found = {}
    for name, files in driver.execute_async_script(CACHES).items():
        prefix = f"/{folder}/"
        if files and all(path.startswith(prefix) for path in files):
            found[name] = {(path[len(prefix):] or "./"): digest for path, digest in files.items()}
    return found


class LoadingTestCase(unittest.TestCase):

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="korvane-loading-")
        self.server = None
        self.driver = None

    def tearDown(self):
        if self.driver:
            self.driver.quit()
        if self.server:
            self.server.remove()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def build(self, mark=None):
        return make_build(os.path.join(self.scratch, mark or "plain"), mark)

    def browser(self, strategy="normal"):
        if self.driver:
            self.driver.quit()
        self.driver = web.start_browser(strategy)
        web.set_viewport(self.driver, 1280, 1000)
        return self.driver

    def assert_whole_build(self, build, what):
        """The page is the build's, and loaded nothing of another."""
        self.assertEqual(shown_build(self.driver), build.id, f"{what}: the page's build")
        foreign = {n for n in loaded_files(self.driver) if re.search(r"\.[0-9a-f]{12}\.", n)} - set(build.digests)
        self.assertEqual(foreign, set(), f"{what}: files of another build")


# --- Releases ------------------------------------------------------------------------------

HEADERS = [("the server's default headers, the old build a day old", {}, DAY),
           ("Cache-Control: max-age=600", {"Cache-Control": "max-age=600"}, 0)]


class Releases(LoadingTestCase):

    def visited_old_then_released(self, headers, age):
        """A returning visitor: the old build seen and kept offline, then a new one served at
        the same address. Returns (old, new, the page's address)."""
        old, new = self.build(), self.build("new")
        self.server = Server(headers)
        self.server.put(old, "korvane", age)
        url = self.server.origin + "/korvane/?clock=" + web.CLOCK
        driver = self.browser()
        driver.get(url)
        until_controlled(driver, url)
        at_title(driver)
        self.assert_whole_build(old, "the first visit")
        self.server.put(new, "korvane")
        return old, new, url

    def assert_new_build_kept(self, new):
        kept = caches_of(self.driver, self.server.origin, "korvane")
        self.assertEqual(list(kept.values()), [new.cached()], "the worker's caches after the release")

    def test_a_release_is_offered_once_and_reload_brings_it(self):
        for what, headers, age in HEADERS:
            with self.subTest(what):
                old, new, url = self.visited_old_then_released(headers, age)
                driver = self.driver
                driver.get(url)
                update = driver.find_element(By.ID, "update")
                web.wait_until(update.is_displayed, bool, "the offer of the new version")
                self.assertEqual(update.text.strip(), "A new version is ready: reload")
                self.assert_whole_build(old, "the visit that finds the release")
                driver.find_element(By.ID, "update-reload").click()
                web.wait_until(lambda: shown_build(driver), lambda b: b == new.id, "the new build's page")
                at_title(driver)
                self.assert_whole_build(new, "after the reload")
                self.assertFalse(driver.find_element(By.ID, "update").is_displayed(), "offered again")
                self.assert_new_build_kept(new)
                self.server.remove()

    def test_a_release_arrives_on_the_next_visit(self):
        for what, headers, age in HEADERS:
            with self.subTest(what):
                old, new, url = self.visited_old_then_released(headers, age)
                driver = self.driver
                driver.get(url)
                at_title(driver)
                # The visit that finds the release is the old build's; its worker fetched the new one whole.
                self.assert_whole_build(old, "the visit that finds the release")
                web.wait_script(driver, "return navigator.serviceWorker.getRegistration()"
                                ".then(r => !!(r && r.waiting))", bool, "the new build's worker, waiting")
                # The visitor leaves (to a page of the origin outside the copy's folder) and comes back.
                game = driver.current_window_handle
                driver.switch_to.new_window("tab")
                other = driver.current_window_handle
                driver.switch_to.window(game)
                driver.close()
                driver.switch_to.window(other)
                driver.get(self.server.origin + "/")
                web.wait_script(driver, "return navigator.serviceWorker.getRegistration('/korvane/')"
                                ".then(r => !!(r && r.active && !r.waiting))", bool, "the new worker, active")
                driver.get(url)
                at_title(driver)
                self.assert_whole_build(new, "the next visit")
                self.assert_new_build_kept(new)
                self.server.remove()

    def test_a_release_during_the_first_visit_is_never_kept_mixed(self):
        old, new = self.build(), self.build("new")
        self.server = Server()
        self.server.put(old, "korvane")
        url = self.server.origin + "/korvane/?clock=" + web.CLOCK
        # The worker's fetch of the page waits until the release has landed: the other files it
        # fetched are the old build's, the page the new one's.
        arrived, release = self.server.hold("index.html")
        driver = self.browser()
        driver.get(url)
        at_title(driver)
        self.assert_whole_build(old, "the first visit")
        web.wait_until(arrived.is_set, bool, "the worker's fetch of the page")
        self.server.put(new, "korvane")
        release.set()
        web.wait_script(driver, "return navigator.serviceWorker.getRegistration()"
                        ".then(r => !r || (!r.installing && !r.waiting && !r.active))", bool,
                        "the worker's install to fail")
        self.assertEqual(caches_of(driver, self.server.origin, "korvane"), {}, "a cache of the mixed files")
        # The next visit takes the new build, whole, and keeps it.
        driver.get(url)
        until_controlled(driver, url)
        at_title(driver)
        self.assert_whole_build(new, "the next visit")
        self.assertEqual(list(caches_of(driver, self.server.origin, "korvane").values()), [new.cached()])
        self.server.stop()
        driver.get(url)
        at_title(driver)
        self.assert_whole_build(new, "offline")

    def test_two_copies_on_one_origin_keep_their_own_offline_copies(self):
        stable, beta, beta2 = self.build(), self.build("beta"), self.build("beta2")
        self.server = Server()
        self.server.put(stable, "stable")
        self.server.put(beta, "beta")
        origin = self.server.origin
        driver = self.browser()
        for folder in ["stable", "beta"]:
            url = f"{origin}/{folder}/?clock={web.CLOCK}"
            driver.get(url)
            until_controlled(driver, url)
        self.assertEqual(list(caches_of(driver, origin, "stable").values()), [stable.cached()])
        self.assertEqual(list(caches_of(driver, origin, "beta").values()), [beta.cached()])
        # Caches as builds before named them (korvane-HEX): the beta copy's goes with its
        # release, the stable copy's stays.
        driver.execute_async_script(
            "const [origin, done] = arguments; Promise.all([['korvane-00aa', '/stable/'], ['korvane-00bb', '/beta/']]"
            ".map(([n, f]) => caches.open(n).then(c => c.put(origin + f + 'index.html', new Response('old')))))"
            ".then(() => done());", origin)
        self.server.put(beta2, "beta")
        url = f"{origin}/beta/?clock={web.CLOCK}"
        driver.get(url)
        web.wait_until(driver.find_element(By.ID, "update").is_displayed, bool, "the offer of the new version")
        driver.find_element(By.ID, "update-reload").click()
        web.wait_until(lambda: shown_build(driver), lambda b: b == beta2.id, "the beta copy's new build")
        at_title(driver)
        names = driver.execute_async_script("const done = arguments[0]; caches.keys().then(done);")
        self.assertIn("korvane-00aa", names, "the stable copy's earlier cache was deleted")
        self.assertNotIn("korvane-00bb", names, "the beta copy's earlier cache stayed")
        kept = caches_of(driver, origin, "stable")
        self.assertEqual(kept.pop("korvane-00aa"), {"index.html": hashlib.sha256(b"old").hexdigest()})
        self.assertEqual(list(kept.values()), [stable.cached()])
        self.assertEqual(list(caches_of(driver, origin, "beta").values()), [beta2.cached()])
        # Offline, each copy is its own build.
        self.server.stop()
        for folder, build in [("stable", stable), ("beta", beta2)]:
            driver.get(f"{origin}/{folder}/?clock={web.CLOCK}")
            at_title(driver)
            self.assert_whole_build(build, f"/{folder}/ offline")


# --- Files that do not arrive --------------------------------------------------------------

RUNTIME, MODULE, SCRIPT = "the game's runtime", "the game's program", "the page's script"
NOT_THERE = "is not on the server (it answered 404 Not Found)"
NO_NETWORK = "did not arrive: the network failed or the download was blocked"
DAMAGED = "is damaged or cut short and cannot run"


class Failures(LoadingTestCase):

    # (what, file, how it fails, what the page says after the file's name)
    cases = [
        (MODULE, ("korvane", ".wasm"), "missing", NOT_THERE),
        (RUNTIME, ("korvane", ".js"), "missing", NOT_THERE),
        (SCRIPT, ("page", ".js"), "missing", NOT_THERE),
        (MODULE, ("korvane", ".wasm"), "blocked", NO_NETWORK),
        (RUNTIME, ("korvane", ".js"), "blocked", NO_NETWORK),
        (SCRIPT, ("page", ".js"), "blocked", NO_NETWORK),
        (MODULE, ("korvane", ".wasm"), "cut", None),
        (RUNTIME, ("korvane", ".js"), "cut", DAMAGED),
        (RUNTIME, ("korvane", ".js"), "cut_between", DAMAGED),
        (SCRIPT, ("page", ".js"), "cut", DAMAGED),
    ]

    def test_a_file_that_does_not_arrive_is_said_and_try_again_loads_it(self):
        build = self.build()
        # Cached for ten minutes, as a CDN would: trying again must not take the broken copy again.
        self.server = Server({"Cache-Control": "max-age=600"})
        self.server.put(build, "korvane")
        url = self.server.origin + "/korvane/?clock=" + web.CLOCK
        size = os.path.getsize(os.path.join(build.folder, build.named("korvane", ".wasm")))
        for what, (stem, extension), how, why in self.cases:
            name = build.named(stem, extension)
            with self.subTest(f"{what}, {how}"):
                self.server.server.missing.clear()
                self.server.server.cut.clear()
                self.server.server.cut_between.clear()
                driver = self.browser()
                if how == "blocked":
                    driver.execute_cdp_cmd("Network.enable", {})
                    driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*/" + name]})
                else:
                    getattr(self.server.server, how).add(name)
                if why is None:
                    why = f"arrived cut short ({size // 2:,} of {size:,} bytes)"
                driver.get(url)
                text = driver.find_element(By.ID, "loading-text")
                web.wait_until(lambda: text.text, lambda t: t.startswith("Korvane could not start"),
                               "the page to say what failed")
                self.assertEqual(text.text, f"Korvane could not start: {what} ({name}) {why}.")
                self.assertFalse(driver.find_element(By.ID, "message").is_displayed(), "the page's other message")
                self.assertEqual(web.page_state(driver)[1], 0, "the program started")
                self.assertEqual(bar_controls(driver), dict.fromkeys(BAR, False), "the bar's controls at a failure")
                retry = driver.find_element(By.ID, "retry")
                self.assertTrue(retry.is_displayed(), "no Try again")
                # The file is back.
                if how == "blocked":
                    driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
                else:
                    getattr(self.server.server, how).discard(name)
                retry.click()
                at_title(driver)
                self.assertFalse(driver.find_element(By.ID, "loading").is_displayed(), "still loading")
                self.assertEqual(bar_controls(driver), dict.fromkeys(BAR, True), "the bar's controls once it runs")
                web.type_tokens(driver, ["Space"])
                self.assertEqual(driver.execute_script("return Module.frame.width"), 640)


# The bar's controls, each as whether it can be used (shown and enabled).
BAR = ["share", "save-recording", "picture", "fullscreen", "screenshot"]


def bar_controls(driver):
    return driver.execute_script(
        "const usable = {}; for (const id of arguments[0]) { const c = document.getElementById(id);"
        " usable[id] = !c.disabled && c.getClientRects().length > 0; } return usable", BAR)


# --- Keys while loading --------------------------------------------------------------------


def reload_typing(driver, url, keys):
    """Loads the page again from the network, slowly, and types the keys as soon as the page
    sees them: before its script has run, and so before anything is asked or replayed."""
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
    driver.execute_cdp_cmd("Network.clearBrowserCache", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 400, "downloadThroughput": 125_000, "uploadThroughput": 125_000})
    driver.get("about:blank")
    driver.get(url)
    web.wait_script(driver, "return !!window.Module && !Module.canvas && !!document.getElementById('kept')"
                    " && document.getElementById('kept').hidden", bool, "the page, before its script runs")
    ActionChains(driver).send_keys(*keys).perform()


class Loading(LoadingTestCase):

    # (what, latency in ms, bytes a second)
    networks = [("400 kbit/s, 400 ms", 400, 50_000), ("1 Mbit/s, 150 ms", 150, 125_000)]

    def test_keys_and_presses_made_while_loading_arrive_in_order_on_their_screens(self):
        build = self.build()
        self.server = Server()
        self.server.put(build, "korvane")
        url = self.server.origin + "/korvane/?clock=" + web.CLOCK
        keys = ['"2"', '"9"', "Enter", '"12"', "Enter", '"2"', "Down", "Down", "Enter", "Left", "Enter"]
        expected = web.headless_shot(["click 320 200"] + keys, "typed-while-loading")
        for what, latency, rate in self.networks:
            with self.subTest(what):
                driver = self.browser("none")
                driver.execute_cdp_cmd("Network.enable", {})
                driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                    "offline": False, "latency": latency, "downloadThroughput": rate, "uploadThroughput": rate})
                driver.get(url)
                # As soon as the page can see them: a press on the picture, then keys in a burst. The
                # page comes in slowly, so its end (the bar) is waited for too.
                loading = ("return !!document.getElementById('screen') && !!document.getElementById('bar')"
                           " && !(window.Module && Module.host)")
                web.wait_script(driver, loading, bool, "the page's picture, before the program runs")
                box = driver.execute_script("const r = document.getElementById('screen').getBoundingClientRect();"
                                            "return [r.left + r.width / 2, r.top + r.height / 2];")
                web.press_at(driver, *box, "mouse")
                chain = ActionChains(driver)
                for token in keys:
                    for key in web.keystrokes(token):
                        chain.send_keys(key)
                chain.perform()
                self.assertTrue(driver.execute_script(loading), "the program ran before the keys were typed")
                # The bar's controls would act on a program that is not there yet.
                self.assertEqual(bar_controls(driver), dict.fromkeys(BAR, False), "the bar's controls while loading")
                for control in BAR:
                    ActionChains(driver).move_to_element(driver.find_element(By.ID, control)).click().perform()
                self.assertFalse(driver.find_element(By.ID, "share-link").is_displayed(), "Share acted while loading")
                self.assertTrue(driver.find_element(By.ID, "loading").is_displayed(), "no sign of loading")
                self.assertEqual(driver.find_element(By.ID, "loading-text").text, "Loading Korvane…")
                web.wait_script(driver, "return document.getElementById('loading-progress').value",
                                lambda v: v > 0.2, "the progress to move")
                # The runtime, the module and the page's script were all asked for before any arrived.
                timing = web.wait_script(
                    driver, "const seen = {}; for (const e of performance.getEntriesByType('resource'))"
                    " if (/\\.[0-9a-f]{12}\\./.test(e.name) && !(e.name in seen))"
                    " seen[e.name] = [e.startTime, e.responseEnd];"
                    " const all = Object.values(seen); return all.length === 3 ? all : null",
                    bool, "the three files loaded")
                self.assertLess(max(t[0] for t in timing), min(t[1] for t in timing), f"one after the other: {timing}")
                web.wait_script(driver, "return !!(window.Module && Module.frame)", bool, "the program's first frame")
                try:
                    web.wait_until(lambda: differing_pixels(driver, expected), lambda n: n == 0,
                                   "the screen of the keys typed while loading "
                                   "(pixels that differ, -1 for another mode)")
                except AssertionError:
                    driver.save_screenshot(os.path.join(web.OUTPUT, "typed-while-loading.page.png"))
                    raise
                self.assertFalse(driver.find_element(By.ID, "loading").is_displayed(), "still loading")
                self.assertEqual(bar_controls(driver), dict.fromkeys(BAR, True), "the bar's controls once it runs")
                # And the player goes on from there.
                web.type_tokens(driver, ["Right"])

    def test_keys_typed_before_the_page_asks_to_continue_a_kept_game_are_not_its_answer(self):
        build = self.build()
        self.server = Server()
        self.server.put(build, "korvane")
        url = self.server.origin + "/korvane/?clock=" + web.CLOCK
        driver = self.browser("none")
        driver.get(url)
        at_title(driver)
        web.type_tokens(driver, web.SETUP_VGA_TWO)  # a game at the board, kept
        reload_typing(driver, url, [Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER])
        web.wait_script(driver, "return !document.getElementById('kept').hidden", bool, "the offer to continue")
        driver.find_element(By.ID, "continue").click()
        web.wait_for(driver, lambda s: s[0] == 1 and s[1] >= 1, "the continued game's idle point")
        self.assertEqual(differing_pixels(driver, web.headless_shot(web.SETUP_VGA_TWO, "continued")), 0,
                         "the keys typed before the question reached the continued game")
        # What is typed after the answer is the game's.
        web.type_tokens(driver, ["Down"])
        expected = web.headless_shot(web.SETUP_VGA_TWO + ["Down"], "continued-down")
        self.assertEqual(differing_pixels(driver, expected), 0, "the key after the answer")

    def test_keys_typed_before_a_shared_game_replays_do_not_disturb_it(self):
        build = self.build()
        self.server = Server()
        self.server.put(build, "korvane")
        driver = self.browser("none")
        driver.get(self.server.origin + "/korvane/?clock=" + web.CLOCK)
        at_title(driver)
        tokens = web.SETUP_VGA_ONE + ["Down", "Down", "Enter"]
        web.type_tokens(driver, tokens)
        driver.execute_script("Module.shareLink = null")
        driver.find_element(By.ID, "share").click()
        link = web.wait_script(driver, "return Module.shareLink", bool, "the shared link")
        reload_typing(driver, link, [" ", Keys.ARROW_RIGHT, Keys.ESCAPE])
        web.wait_script(driver, "return window.Module && Module.replaying === false && Module.waiting === 1", bool,
                        "the replay's end at an idle point")
        self.assertEqual(differing_pixels(driver, web.headless_shot(tokens, "shared")), 0,
                         "the keys typed before the replay reached it")
