#!/usr/bin/python3
"""What a blinking rectangle over a canvas costs the renderer, done in different ways.

Each way is an empty page with a canvas of the viewport's size (as the game's) and a 16 x 5
rectangle over it that changes every 229 ms; each is loaded in a browser of its own and
measured for 10 s, 4 s after its load, beside an empty page and a page whose timer does
nothing, measured in the same run. Printed: the renderer's CPU (its threads' schedstat), its
busiest threads, its context switches a second, and the GPU process's CPU.

  bench/web/blinks           headless Chromium without a GPU, as bench/web/run
  bench/web/blinks --gpu     composited with a GPU emulated in software (SwiftShader)
  bench/web/blinks NAME...   only those ways (and the two floors)
"""

import base64
import functools
import http.server
import os
import shutil
import sys
import tempfile
import struct
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

SECONDS = float(os.environ.get("KORVANE_BENCH_IDLE_SECONDS", "10"))
SETTLE_SECONDS = 4

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Blink</title>
<style>html, body { margin: 0; height: 100%; background: #000; } canvas#c { display: block; width: 100%; height: 100%; }
#d { position: absolute; left: 100px; top: 100px; width: 16px; height: 5px; background: #aaa; } STYLE</style>
</head><body>BODY<script>
const c = document.getElementById('c');
if (c) {
  c.width = Math.round(c.clientWidth * devicePixelRatio);
  c.height = Math.round(c.clientHeight * devicePixelRatio);
  c.getContext('2d', {alpha: false}).putImageData(new ImageData(c.width, c.height), 0, 0);
}
let on = true;
const d = document.getElementById('d');
SCRIPT
</script></body></html>
"""
CANVAS = '<canvas id="c"></canvas>'
DIV = '<div id="d"></div>'
ONE_PIXEL = '<canvas id="k" width="1" height="1" style="position: absolute; left: 100px; top: 100px; width: 16px; height: 5px"></canvas>'


def animated_png():
    """A one-pixel PNG of two frames, grey and clear, each shown for 229 ms."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    def frame_control(sequence):
        return struct.pack(">IIIIIHHBB", sequence, 1, 1, 0, 0, 229, 1000, 0, 0)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)) +
           chunk(b"acTL", struct.pack(">II", 2, 0)) + chunk(b"fcTL", frame_control(0)) +
           chunk(b"IDAT", zlib.compress(b"\x00\xaa\xaa\xaa\xff")) + chunk(b"fcTL", frame_control(1)) +
           chunk(b"fdAT", struct.pack(">I", 2) + zlib.compress(b"\x00\x00\x00\x00\x00")) + chunk(b"IEND", b""))
    return "data:image/png;base64," + base64.b64encode(png).decode()


def toggle(body):
    return "setInterval(() => { on = !on; %s }, 229);" % body


OFFSCREEN = ("const k = document.getElementById('k').transferControlToOffscreen().getContext('2d'); "
             "k.fillStyle = '#aaa'; " + toggle("if (on) k.fillRect(0, 0, 1, 1); else k.clearRect(0, 0, 1, 1);"))
WORKER = ("const k = document.getElementById('k').transferControlToOffscreen(); const w = new Worker(URL.createObjectURL("
          "new Blob([\"let on = true; onmessage = (e) => { const k = e.data.getContext('2d'); k.fillStyle = '#aaa'; "
          "setInterval(() => { on = !on; if (on) k.fillRect(0, 0, 1, 1); else k.clearRect(0, 0, 1, 1); }, 229); };\"], "
          "{type: 'text/javascript'}))); w.postMessage(k, [k]);")

# name: (style, body, script)
WAYS = {
    "empty": ("", CANVAS, ""),
    "timer": ("", CANVAS, toggle("")),
    "visibility": ("", CANVAS + DIV, toggle("d.style.visibility = on ? 'visible' : 'hidden';")),
    "visibility-no-canvas": ("", DIV, toggle("d.style.visibility = on ? 'visible' : 'hidden';")),
    "display": ("", CANVAS + DIV, toggle("d.style.display = on ? 'block' : 'none';")),
    "opacity-layer": ("#d { will-change: opacity; }", CANVAS + DIV, toggle("d.style.opacity = on ? 1 : 0;")),
    "transform-layer": ("#d { will-change: transform; }", CANVAS + DIV,
                        toggle("d.style.transform = on ? 'none' : 'translateX(-10000px)';")),
    "background": ("", CANVAS + DIV, toggle("d.style.background = on ? '#aaa' : 'transparent';")),
    "contained": ("#d, body { contain: strict; }", CANVAS + DIV, toggle("d.style.visibility = on ? 'visible' : 'hidden';")),
    "css-opacity": ("@keyframes b { 50% { opacity: 0; } } #d { animation: b 458ms steps(1) infinite; will-change: opacity; }",
                    CANVAS + DIV, ""),
    "css-visibility": ("@keyframes b { 50% { visibility: hidden; } } #d { animation: b 458ms steps(1) infinite; }",
                       CANVAS + DIV, ""),
    "animated-png": ("#i { position: absolute; left: 100px; top: 100px; width: 16px; height: 5px; }",
                     CANVAS + f'<img id="i" src="{animated_png()}">', ""),
    "offscreen": ("", CANVAS + ONE_PIXEL, OFFSCREEN),
    "offscreen-in-worker": ("", CANVAS + ONE_PIXEL, WORKER),
    "offscreen-element-hidden": ("", CANVAS + ONE_PIXEL, OFFSCREEN.replace(
        toggle("if (on) k.fillRect(0, 0, 1, 1); else k.clearRect(0, 0, 1, 1);"),
        "k.fillRect(0, 0, 1, 1); const e = document.getElementById('k'); " +
        toggle("e.style.visibility = on ? 'visible' : 'hidden';"))),
}
FLOORS = ["empty", "timer"]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def start_browser(gpu):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    arguments = ["--headless=new", "--no-sandbox", "--window-size=1280,1000", "--disable-extensions",
                 "--no-first-run", "--disable-background-networking", "--disable-component-update",
                 "--disable-default-apps", "--disable-sync"]
    arguments += ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"] if gpu \
        else ["--disable-gpu"]
    for argument in arguments:
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def descendants(ancestor, kind):
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/cmdline", "rb") as f:
                if kind not in f.read():
                    continue
        except OSError:
            continue
        pid = int(name)
        while pid > 1:
            if pid == ancestor:
                found.append(int(name))
                break
            try:
                with open(f"/proc/{pid}/stat") as f:
                    pid = int(f.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                break
    return found


def threads(pid):
    """{(tid, name): (CPU nanoseconds, context switches)}"""
    result = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                ns = int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                switches = sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
        except OSError:
            continue
        result[(tid, name)] = (ns, switches)
    return result


def measure(driver):
    browser = driver.service.process.pid
    renderers = descendants(browser, b"--type=renderer")
    before = {pid: sum(ns for ns, _ in threads(pid).values()) for pid in renderers}
    driver.execute_script("const end = performance.now() + 300; while (performance.now() < end) {}")
    page = max(renderers, key=lambda pid: sum(ns for ns, _ in threads(pid).values()) - before[pid])
    gpu = descendants(browser, b"--type=gpu-process")[:1]
    t0, g0, w0 = threads(page), [threads(p) for p in gpu], time.monotonic()
    time.sleep(SECONDS)
    t1, g1, wall = threads(page), [threads(p) for p in gpu], time.monotonic() - w0
    per_thread, switches = {}, 0
    for key, (ns, cs) in t1.items():
        ns0, cs0 = t0.get(key, (0, 0))
        per_thread[key[1]] = per_thread.get(key[1], 0) + ns - ns0
        switches += cs - cs0
    gpu_ns = sum(ns - g0[0].get(key, (0, 0))[0] for key, (ns, _) in g1[0].items()) if gpu else 0
    percent = lambda ns: 100.0 * ns / 1e9 / wall
    busiest = sorted(per_thread.items(), key=lambda item: -item[1])[:3]
    return (percent(sum(per_thread.values())), ", ".join(f"{n} {percent(v):.3f}" for n, v in busiest if v > 0),
            switches / wall, percent(gpu_ns))


def main():
    gpu = "--gpu" in sys.argv[1:]
    names = [a for a in sys.argv[1:] if a != "--gpu"] or list(WAYS)
    for name in names:
        if name not in WAYS:
            print(f"bench/web/blinks: no way named '{name}' (the ways: {', '.join(WAYS)})", file=sys.stderr)
            return 2
    folder = tempfile.mkdtemp(prefix="korvane-blinks-")
    try:
        for name, (style, body, script) in WAYS.items():
            os.makedirs(os.path.join(folder, name))
            with open(os.path.join(folder, name, "index.html"), "w") as f:
                f.write(PAGE.replace("STYLE", style).replace("BODY", body).replace("SCRIPT", script))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=folder))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        origin = f"http://127.0.0.1:{server.server_address[1]}"
        print(f"Blinks over a canvas, {'a software GPU (SwiftShader)' if gpu else 'no GPU'}; % of one core over "
              f"{SECONDS:.0f} s, each in a browser of its own (the machine may be shared)")
        for name in [n for n in FLOORS if n not in names] + names:
            driver = start_browser(gpu)
            try:
                driver.get(f"{origin}/{name}/")
                time.sleep(SETTLE_SECONDS)
                renderer, busiest, switches, gpu_percent = measure(driver)
            finally:
                driver.quit()
            floor = " (floor)" if name in FLOORS else ""
            print(f"  {name + floor:28} renderer {renderer:6.3f} %  [{busiest}]  {switches:5.1f} switches/s  "
                  f"GPU process {gpu_percent:6.3f} %")
        server.shutdown()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
