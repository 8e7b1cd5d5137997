#!/usr/bin/python3
"""The web page's figures, in headless Chromium without a GPU, each printed with its floor.

  transfer   everything the page loads, gzip-compressed
  first      navigation start -> the title's first frame on the canvas, a first visit in a
             fresh browser for each round: cold (the browser's first page) and warm (its
             second, nothing cached), at normal speed and under 4 x CPU throttling, beside an
             empty page that draws one canvas frame, in interleaved rounds
  idle       CPU of the page's renderer process while the program waits 10 s for a key, at
             the title, at the colour prompt (blinking cursor) and at the board, each in a
             browser of its own; beside them empty pages, still and with a blink done three ways
  frame      main-thread time of a changed frame at 1280 x 960 device pixels: from the key's
             wake-up to the program's next sleep, for cursor moves, passes, and whole frames

Run by bench/web/run after scripts/web.
"""

import functools
import gzip
import http.server
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

SITE = os.environ["KORVANE_SITE"]
LOADS = int(os.environ.get("KORVANE_BENCH_LOADS", "15"))
ROUNDS = int(os.environ.get("KORVANE_BENCH_ROUNDS", "9"))
# Another build of the site (an earlier one, say), measured in the same rounds as the first visit.
OTHER = os.environ.get("KORVANE_BENCH_OTHER_SITE")
IDLE_SECONDS = float(os.environ.get("KORVANE_BENCH_IDLE_SECONDS", "10"))
SETTLE_SECONDS = 4  # after a load, before an idle figure: compiling and caching end first

TRANSFER_FLOOR_KB = 150
FIRST_FRAME_FLOOR_MS = 150
FIRST_VISIT_RATIO = 1.5  # the page's first frame, against the empty page's
IDLE_FLOOR_PERCENT = 0.2
FRAME_FLOOR_MS = 2.0

EMPTY_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Empty</title>
<style>html, body { margin: 0; height: 100%; background: #000; } canvas { display: block; width: 100%; height: 100%; }</style>
</head><body><canvas id="c"></canvas><script>
const c = document.getElementById('c');
c.width = Math.round(c.clientWidth * devicePixelRatio);
c.height = Math.round(c.clientHeight * devicePixelRatio);
const g = c.getContext('2d', {alpha: false});
g.putImageData(new ImageData(c.width, c.height), 0, 0);
performance.mark('first-frame');
</script></body></html>
"""


# The first visit's floors beyond the empty page, each the empty page with one thing more: a
# module of a few kilobytes and no runtime that fills the picture, preloaded and compiled as it
# streams in; and a bare program built as the page's program is (bench/web/floors), loaded by
# the runtime emscripten writes, its module preloaded. They show what running WebAssembly at all
# costs a first visit, beside what the page's own work costs.
FLOORS = os.environ["KORVANE_BENCH_FLOORS"]


def replaced(text, old, new):
    """The text with its one `old` made `new`: a page that no longer holds it fails here."""
    if text.count(old) != 1:
        raise ValueError(f"the empty page holds {text.count(old)} times: {old!r}")
    return text.replace(old, new)


MODULE_PAGE = replaced(replaced(EMPTY_PAGE, "<style>", """<link rel="preload" href="module.wasm" as="fetch"
type="application/wasm" crossorigin><style>"""), """const g = c.getContext('2d', {alpha: false});
g.putImageData(new ImageData(c.width, c.height), 0, 0);
performance.mark('first-frame');""", """WebAssembly.instantiateStreaming(fetch('module.wasm', {credentials: 'same-origin'})).then(({instance}) => {
  const pixels = instance.exports.fill(c.width, c.height);
  const g = c.getContext('2d', {alpha: false});
  g.putImageData(new ImageData(new Uint8ClampedArray(instance.exports.memory.buffer, pixels, c.width * c.height * 4),
                               c.width, c.height), 0, 0);
  performance.mark('first-frame');
});""")
PROGRAM_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>A bare program</title>
<link rel="preload" href="korvane_floor_program.wasm" as="fetch" type="application/wasm" crossorigin>
<style>html, body { margin: 0; height: 100%; background: #000; } canvas { display: block; width: 100%; height: 100%; }</style>
</head><body><canvas id="c"></canvas><script src="korvane_floor_program.js"></script></body></html>
"""


# The page's User Timing marks, of which it keeps only the latest of each name.
def first_frame(name):
    return (f"const m = performance.getEntriesByName('{name}', 'mark'); "
            "return m.length ? m[0].startTime : 0")


# The program's last run, from a wake to its next sleep, as [its end, its length], once it sleeps:
# no wake marked since the run's measure began.
LAST_RUN = """const r = performance.getEntriesByName('korvane-ran', 'measure');
const w = performance.getEntriesByName('korvane-woke', 'mark');
return r.length && w.length && r[0].startTime === w[0].startTime ? [r[0].startTime + r[0].duration, r[0].duration]
                                                                  : null;"""


# What a blink costs the browser by itself: an element shown and hidden every 229 ms.
BLINK = """<div id="d" style="position: absolute; left: 100px; top: 100px; width: 16px; height: 5px;
background: #aaa"></div><script>
const d = document.getElementById('d');
setInterval(() => { d.style.visibility = d.style.visibility === 'hidden' ? 'visible' : 'hidden'; }, 229);
</script></body>"""


# The same blink as a CSS animation of a composited layer's opacity: no timer, no script.
BLINK_CSS = """<style>@keyframes blink { 50% { opacity: 0; } } #d { animation: blink 458ms steps(1) infinite;
will-change: opacity; }</style><div id="d" style="position: absolute; left: 100px; top: 100px; width: 16px;
height: 5px; background: #aaa"></div></body>"""


# The cheapest blink we found: a one-pixel canvas stretched over the cells and drawn through an
# OffscreenCanvas by a timer, so that a blink is that canvas's own frame and not the page's.
BLINK_OFFSCREEN = """<canvas id="k" width="1" height="1" style="position: absolute; left: 100px; top: 100px;
width: 16px; height: 5px"></canvas><script>
const k = document.getElementById('k').transferControlToOffscreen().getContext('2d');
k.fillStyle = '#aaa';
let on = false;
setInterval(() => { on = !on; if (on) k.fillRect(0, 0, 1, 1); else k.clearRect(0, 0, 1, 1); }, 229);
</script></body>"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        # Every load comes from the server, as a first visit does.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


def serve(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(QuietHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1280,1000",
                     "--disable-extensions", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-default-apps", "--disable-sync"]:
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 1280, "height": 1000, "deviceScaleFactor": 1, "mobile": False})
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    return driver


def first_visit(origin, page, mark, throttling):
    """[cold, warm]: navigation start -> the page's first frame in a fresh browser, on its first
    page and on its second, each loaded from the server as a first visit is."""
    driver = start_browser()
    try:
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": throttling})
        times = []
        for _ in range(2):
            driver.get(origin + page)
            times.append(wait_until(driver, first_frame(mark), timeout=60))
        return times
    finally:
        driver.quit()


def spread(values):
    return f"{statistics.median(values):.1f} ms ({min(values):.1f}-{max(values):.1f})"


def first_visits(origin, other):
    """The first visit beside the empty page (and another build of the site, when given), in
    rounds that take turns: a fresh browser for each page, speed and round."""
    print(f"first visit: navigation start -> the first frame, a fresh browser for each load, median of {ROUNDS} "
          "interleaved rounds (min-max); the floor is an empty one-canvas page measured in the same rounds")
    pages = [("/site/?clock=12:00:00.00", "korvane-first-frame"), ("/empty/", "first-frame"),
             ("/module/", "first-frame"), ("/program/", "first-frame")]
    if other:
        pages.append(("/other/?clock=12:00:00.00", "korvane-first-frame"))
    for throttling in [1, 4]:
        times = [[] for _ in pages]
        for _ in range(ROUNDS):
            for (page, mark), seen in zip(pages, times):
                seen.append(first_visit(origin, page, mark, throttling))
        speed = "normal speed" if throttling == 1 else f"{throttling} x CPU throttling"
        for i, kind in enumerate(["cold", "warm"]):
            g, e = [t[i] for t in times[0]], [t[i] for t in times[1]]
            ratio = statistics.median(g) / statistics.median(e)
            beside = ""
            for what, seen in zip(["a bare module", "a bare program"] + (["the other build"] if other else []),
                                  times[2:]):
                o = [t[i] for t in seen]
                beside += f"; {what} {spread(o)}, {statistics.median(o) / statistics.median(e):.2f} x"
            print(f"  {speed}, {kind}: the title {spread(g)}; the empty page {spread(e)}; {ratio:.2f} x "
                  f"(floor {FIRST_VISIT_RATIO} x: {verdict(ratio <= FIRST_VISIT_RATIO)}){beside}")


def fresh_load(driver, origin):
    """The page again at its title, as a first visit: the game the last load kept is dropped, or
    the page would ask whether to continue it."""
    driver.get("about:blank")
    driver.execute_cdp_cmd("Storage.clearDataForOrigin", {"origin": origin, "storageTypes": "local_storage"})
    driver.get(origin + "/site/?clock=12:00:00.00")
    wait_until(driver, "return window.Module && Module.waiting === 1")


def wait_until(driver, script, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.005)
    raise RuntimeError(f"timed out waiting for: {script}")


def idle_waits(driver):
    return driver.execute_script("return window.Module && Module.waiting === 1 ? Module.idleWaits : 0") or 0


def type_key(driver, key):
    before = idle_waits(driver)
    ActionChains(driver).send_keys(key).perform()
    wait_until(driver, f"return window.Module && Module.waiting === 1 && Module.idleWaits > {before}")


def renderer_pids(browser_pid, kind=b"--type=renderer"):
    """The renderer (or other) processes under the browser started by chromedriver."""
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/cmdline", "rb") as f:
                command = f.read()  # forked children rewrite it into one line
        except OSError:
            continue
        if kind in command:
            if is_descendant(int(name), browser_pid):
                pids.append(int(name))
    return pids


def is_descendant(pid, ancestor):
    while pid > 1:
        if pid == ancestor:
            return True
        try:
            with open(f"/proc/{pid}/stat") as f:
                pid = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            return False
    return False


def cpu_seconds(pid):
    """The process's CPU time, summed over its threads in nanoseconds (schedstat), as the
    clock ticks of /proc/PID/stat are a tenth of a per cent of 10 s."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass  # a thread that ended
    return total / 1e9


def page_renderer(driver, chromedriver_pid):
    """The renderer that runs the current page: the one whose CPU moves while the page works."""
    candidates = renderer_pids(chromedriver_pid)
    before = {pid: cpu_seconds(pid) for pid in candidates}
    driver.execute_script("const end = performance.now() + 300; while (performance.now() < end) {}")
    return max(candidates, key=lambda pid: cpu_seconds(pid) - before[pid])


def idle_percent(pid, seconds, driver):
    """The renderer's CPU over the seconds, and beside it the GPU process's, where the browser
    composes the frames (so that work moved out of the renderer shows)."""
    gpu = renderer_pids(driver.service.process.pid, b"--type=gpu-process")
    pids = [pid] + gpu[:1]
    start, t0 = [cpu_seconds(p) for p in pids], time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - t0
    spent = [100.0 * (cpu_seconds(p) - s) / wall for p, s in zip(pids, start)]
    return spent[0], (f"; the GPU process {spent[1]:.3f} %" if gpu else "")


def verdict(ok):
    return "within" if ok else "OVER"


def report_frames(what, times):
    """One line of frame times, in milliseconds, beside the frame floor."""
    m = statistics.median(times)
    print(f"  {what}: {m:.2f} ms median of {len(times)}, max {max(times):.2f} ms "
          f"(floor {FRAME_FLOOR_MS} ms: {verdict(m <= FRAME_FLOOR_MS)})")


def main(sections):
    known = ["transfer", "first", "idle", "frame"]
    if any(section not in known for section in sections):
        print(f"usage: bench/web/run [{' | '.join(known)} ...] (all of them without one)", file=sys.stderr)
        return 2
    sections = sections or known
    folder = tempfile.mkdtemp(prefix="korvane-bench-")
    try:
        shutil.copytree(SITE, os.path.join(folder, "site"))
        if OTHER:
            shutil.copytree(OTHER, os.path.join(folder, "other"))
        os.makedirs(os.path.join(folder, "empty"))
        with open(os.path.join(folder, "empty", "index.html"), "w") as f:
            f.write(EMPTY_PAGE)
        for page, text, files in [("module", MODULE_PAGE, {"korvane_floor_module.wasm": "module.wasm"}),
                                  ("program", PROGRAM_PAGE, {name: name for name in [
                                      "korvane_floor_program.js", "korvane_floor_program.wasm"]})]:
            os.makedirs(os.path.join(folder, page))
            with open(os.path.join(folder, page, "index.html"), "w") as f:
                f.write(text)
            for name, served in files.items():
                shutil.copy(os.path.join(FLOORS, name), os.path.join(folder, page, served))
        for page, blink in [("blink", BLINK), ("blink-css", BLINK_CSS), ("blink-offscreen", BLINK_OFFSCREEN)]:
            os.makedirs(os.path.join(folder, page))
            with open(os.path.join(folder, page, "index.html"), "w") as f:
                f.write(EMPTY_PAGE.replace("</body>", blink))
        server, origin = serve(folder)
        print("Korvane web page benchmark (headless Chromium, no GPU; the machine may be shared)")

        # What the page loads: the site's every file but the worker, which loads after the game.
        total = 0
        for name in sorted(os.listdir(SITE)):
            with open(os.path.join(SITE, name), "rb") as f:
                size = len(gzip.compress(f.read(), 9))
            total += size
            print(f"  {name:24} {size / 1024:7.1f} KB gzip")
        ok = total / 1024 <= TRANSFER_FLOOR_KB
        print(f"transfer: {total / 1024:.1f} KB gzip-compressed, all files (floor {TRANSFER_FLOOR_KB} KB: "
              f"{verdict(ok)})")

        if "first" in sections:
            driver = start_browser()
            try:
                game, empty = [], []
                for _ in range(LOADS):
                    driver.get(origin + "/site/?clock=12:00:00.00")
                    game.append(wait_until(driver, first_frame("korvane-first-frame")))
                    driver.get(origin + "/empty/")
                    empty.append(wait_until(driver, first_frame("first-frame")))
                g, e = statistics.median(game), statistics.median(empty)
                print(f"first frame, one browser: navigation start -> the title's first frame {g:.1f} ms median of "
                      f"{LOADS} (min {min(game):.1f}, max {max(game):.1f}); an empty one-canvas page {e:.1f} ms "
                      f"(min {min(empty):.1f}, max {max(empty):.1f}) (floor {FIRST_FRAME_FLOOR_MS} ms: "
                      f"{verdict(g <= FIRST_FRAME_FLOOR_MS)})")
            finally:
                driver.quit()
            first_visits(origin, OTHER)

        if "idle" in sections:
            # Each idle figure in a browser of its own: a renderer that has run other pages before
            # keeps collecting their garbage for a while, which an idle page would be charged for.
            for page, what in [("empty", "an empty one-canvas page"),
                               ("blink", "an empty page with one 16 x 5 element blinking as the cursor did"),
                               ("blink-css", "the same blink as a CSS opacity animation, no timer"),
                               ("blink-offscreen", "the cheapest blink we found: an OffscreenCanvas by a timer")]:
                driver = start_browser()
                try:
                    driver.get(origin + f"/{page}/")
                    wait_until(driver, first_frame("first-frame"))
                    time.sleep(SETTLE_SECONDS)
                    pid = page_renderer(driver, driver.service.process.pid)
                    percent, gpu = idle_percent(pid, IDLE_SECONDS, driver)
                    print(f"idle, {what}: {percent:.3f} % of a core{gpu} (for comparison)")
                finally:
                    driver.quit()
            places = [("title", []), ("colour prompt", [" ", "2"]),
                      ("board", [" ", "2", "9", Keys.ENTER, "1", "2", Keys.ENTER, "2"])]
            for place, keys in places:
                driver = start_browser()
                try:
                    driver.get(origin + "/site/?clock=12:00:00.00")
                    wait_until(driver, "return window.Module && Module.waiting === 1")
                    for key in keys:
                        type_key(driver, key)
                    time.sleep(SETTLE_SECONDS)  # the page's loading work (the worker's caching, compiling) ends first
                    pid = page_renderer(driver, driver.service.process.pid)
                    percent, gpu = idle_percent(pid, IDLE_SECONDS, driver)
                    print(f"idle at the {place}: {percent:.3f} % of a core over {IDLE_SECONDS:.0f} s{gpu} "
                          f"(floor {IDLE_FLOOR_PERCENT} %: {verdict(percent <= IDLE_FLOOR_PERCENT)})")
                finally:
                    driver.quit()

        if "frame" in sections:
            driver = start_browser()
            try:
                driver.get(origin + "/site/?clock=12:00:00.00")
                wait_until(driver, "return window.Module && Module.waiting === 1")
                for key in [" ", "2", "9", Keys.ENTER, "1", "2", Keys.ENTER, "2"]:
                    type_key(driver, key)
                size = driver.execute_script("return [Module.canvas.width, Module.canvas.height]")
                print(f"frames on a canvas of {size[0]} x {size[1]} device pixels (the picture 1280 x 960):")
                for what, keys in [("cursor moves", [Keys.ARROW_RIGHT, Keys.ARROW_LEFT] * 20),
                                   ("passes", ["p"] * 20)]:
                    times = []
                    for key in keys:
                        type_key(driver, key)
                        times.append(wait_until(driver, LAST_RUN)[1])
                    report_frames(what, times)
                # A resize of the canvas that keeps the picture's size: the browser allocates the canvas
                # again, and the page puts the picture again without drawing it.
                times = []
                for i in range(20):
                    before = wait_until(driver, LAST_RUN)[0]
                    height = 999 + (i % 2)
                    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                           {"width": 1280, "height": height, "deviceScaleFactor": 1, "mobile": False})
                    wait_until(driver, f"const run = (() => {{ {LAST_RUN} }})(); return run && run[0] > {before}")
                    times.append(wait_until(driver, LAST_RUN)[1])
                report_frames("resizes (the canvas allocated again, the picture put again)", times)
                # Whole screens changed on a canvas of the same size, each on a fresh load: the title
                # left for the video type's screen, and that one for the colour legend in VGA.
                for what, keys in [("the title's Space (the text screen rewritten)", [" "]),
                                   ("the video type's 2 (a new mode, every pixel)", [" ", "2"])]:
                    times = []
                    for _ in range(LOADS):
                        fresh_load(driver, origin)
                        for key in keys:
                            type_key(driver, key)
                        times.append(wait_until(driver, LAST_RUN)[1])
                    report_frames(what, times)
            finally:
                driver.quit()
        server.shutdown()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
