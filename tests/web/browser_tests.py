#!/usr/bin/python3
"""The web page in headless Chromium, against the headless host.

Keys are typed into the page as a person types them (Chromium's own key events, through
chromedriver), one at a time, each at the idle point where the program waits for it. The
page is then photographed as the browser shows it, the picture mapped back to the screen's
pixels at their centres, and compared with the headless host's indexed screenshot of the same
key script. The page runs on the headless host's virtual clock (?clock=12:00:00.00), so the
same keys give the same computer moves.

Every test runs in a process of its own, with its own Chromium, profile and server, so that
several run at once; every wait is on a condition the page reports, with a deadline.

Run by tests/web/run, which builds nothing: scripts/web and the ci build come first.
"""

import base64
import functools
import http.server
import importlib
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.select import Select
from selenium.webdriver.common.utils import free_port

SITE = os.environ["KORVANE_SITE"]
KORVANE = os.environ["KORVANE_BINARY"]
PAUSE_SHOTS = os.environ["KORVANE_PAUSE_SHOTS"]
# Where the pictures go: main() makes a temporary folder, and removes it, when none is given.
OUTPUT = os.environ.get("KORVANE_WEB_TEST_OUTPUT")
# Long enough for a page on a machine kept busy; a wait fails at once when its condition holds.
WAIT = 60
CLOCK = "12:00:00.00"  # the headless host's default start

SETUP_VGA_TWO = ["Space", '"2"', '"9"', "Enter", '"12"', "Enter", '"2"']
SETUP_EGA_TWO = ["Space", '"1"', '"9"', "Enter", '"12"', "Enter", '"2"']
SETUP_VGA_ONE = ["Space", '"2"', '"9"', "Enter", '"12"', "Enter", '"1"']

# The same choices by presses, in screen pixels: anywhere on the title, "2. VGA", the legend's
# lines 9 and 12, then "2. TWO" or "1. ONE". Board cell (c, r) has its centre at
# (25 + 20c, 23 + 16r); the cursor box starts on (4, 4).
CLICK_TITLE, CLICK_VGA, CLICK_EGA = "click 600 390", "click 47 95", "click 20 70"
CLICKS_VGA_COLOURS = [CLICK_TITLE, CLICK_VGA, "click 10 76", "click 30 100"]
CLICKS_VGA_TWO = CLICKS_VGA_COLOURS + ["click 287 103"]
CLICKS_VGA_ONE = CLICKS_VGA_COLOURS + ["click 250 84"]
CLICK_PASS, CLICK_YES, CLICK_NO = "click 250 155", "click 115 195", "click 128 199"
# The computer moves first and Esc, typed ahead, ends the game during its turn: the final
# count and its replay question.
FINAL_COUNT = ["Space", '"1"', '{ "12" Enter }', '{ "9" Enter }', "{ 1 Esc }"]


# --- PNG files, decoded without a library --------------------------------------------------


def bytewise_sum(a, b, high, low):
    """The byte-by-byte sum, modulo 256, of two rows held as integers (high and low: 0x80 and
    0x7F in every byte): the low seven bits add, the top bit is added without a carry out."""
    return ((a & low) + (b & low)) ^ ((a ^ b) & high)


def unfilter_rows(raw, height, stride, channels):
    """The rows' bytes with PNG's filters undone. Up and Sub, which screenshots are made of
    almost entirely, are done a whole row at a time on integers; a byte-by-byte loop over a
    1280 x 1000 screenshot took a second, most of the suite's time."""
    high = int.from_bytes(b"\x80" * stride, "little")
    low = high - (high >> 7)
    every = (1 << 8 * stride) - 1
    rows, previous = [], bytes(stride)
    for y in range(height):
        base = y * (stride + 1)
        kind, line = raw[base], raw[base + 1:base + 1 + stride]
        if kind == 2:
            line = bytewise_sum(int.from_bytes(line, "little"), int.from_bytes(previous, "little"),
                                high, low).to_bytes(stride, "little")
        elif kind == 1:
            # Each byte plus all the bytes a whole number of pixels to its left, in doubling steps.
            total, shift = int.from_bytes(line, "little"), 8 * channels
            while shift < 8 * stride:
                total = bytewise_sum(total, (total << shift) & every, high, low)
                shift *= 2
            line = total.to_bytes(stride, "little")
        elif kind in (3, 4):
            line = bytearray(line)
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                up = previous[i]
                if kind == 3:
                    line[i] = (line[i] + (left + up) // 2) & 255
                else:
                    corner = previous[i - channels] if i >= channels else 0
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
            line = bytes(line)
        else:
            assert kind == 0, f"row {y} has the unknown filter {kind}"
        rows.append(line)
        previous = line
    return rows


def decode_png_rows(data):
    """(width, height, channels, rows, palette): each row the pixels' bytes, as stored."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    at, chunks, palette = 8, [], None
    width = height = depth = colour = 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and interlace == 0, "only 8-bit, non-interlaced pictures"
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            chunks.append(body)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    rows = unfilter_rows(zlib.decompress(b"".join(chunks)), height, width * channels, channels)
    return width, height, channels, rows, palette


def decode_png(data):
    """(width, height, rows, palette): rows of pixel tuples (RGB or RGBA) or of indices."""
    width, height, channels, raw, palette = decode_png_rows(data)
    if channels == 1:
        return width, height, [list(line) for line in raw], palette
    return width, height, [[tuple(line[i:i + 3]) for i in range(0, len(line), channels)] for line in raw], palette


def png_chunk(data, kind):
    """The body of the file's first chunk of that kind, or None."""
    at = 8
    while at < len(data):
        length, found = struct.unpack(">I4s", data[at:at + 8])
        if found == kind:
            return data[at + 8:at + 8 + length]
        at += 12 + length
    return None


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def letterbox(width, height):
    """The largest 4:3 rectangle in the area, centred: (x, y, width, height)."""
    if width * 3 >= height * 4:
        w, h = (height * 4 + 1) // 3, height
    else:
        w, h = width, (width * 3 + 2) // 4
    return (width - w) // 2, (height - h) // 2, w, h


def picture_area(info):
    """Where the page says it put the picture in its canvas, checked against the fit it chose:
    the sharp picture is the letterbox; exact pixels are a whole number each way."""
    area = info["area"]
    ax, ay, aw, ah = area["x"], area["y"], area["width"], area["height"]
    if info.get("fit") == "exact":
        fw, fh = info["frame"]["width"], info["frame"]["height"]
        assert aw % fw == 0 and ah % fh == 0, f"exact pixels in {aw} x {ah} for {fw} x {fh}"
    else:
        assert (ax, ay, aw, ah) == letterbox(info["width"], info["height"]), f"the sharp picture at {area}"
    return ax, ay, aw, ah


# --- The headless host ---------------------------------------------------------------------


def script_text(tokens):
    return "\n".join(tokens) + "\n"


def headless_run(tokens, name, *options):
    """Runs the headless host on the tokens, to the idle point after them, with the options."""
    script = os.path.join(OUTPUT, name + ".keys")
    with open(script, "w") as f:
        f.write(script_text(tokens))
    run = subprocess.run([KORVANE, "--display", "headless", "--keys", script, *options],
                         capture_output=True, text=True)
    if run.returncode != 3:  # 3: the script ended where the program waits for a key
        raise AssertionError(f"headless run of {script} ended with {run.returncode}: {run.stderr}")


def headless_shot(tokens, name):
    """The headless screen at the idle point after the tokens, as an indexed PNG's path."""
    shot = os.path.join(OUTPUT, name + ".expected.png")
    headless_run(tokens, name, "--screenshot", shot)
    return shot


def headless_pause_shot(tokens, name):
    """The headless screen at the start of the first pause the tokens lead to."""
    script = os.path.join(OUTPUT, name + ".keys")
    prefix = os.path.join(OUTPUT, name + ".pause")
    with open(script, "w") as f:
        f.write(script_text(tokens))
    subprocess.run([PAUSE_SHOTS, script, prefix], check=True)
    return prefix + "-1.png"


# --- A whole one-player game, played by a simple strategy against the headless host ---------

DIRECTIONS = [(-1, -1), (0, -1), (1, -1), (-1, 0), (1, 0), (-1, 1), (0, 1), (1, 1)]


def read_board(path):
    """The 10 x 10 cells' colours, read at the probe points as the game reads them."""
    _, _, rows, _ = decode_png(read_file(path))
    return [[rows[15 + 16 * r + 10][15 + 20 * c + 10] for c in range(10)] for r in range(10)]


def captures(board, column, row, mover):
    if board[row][column] != 7:
        return 0
    total = 0
    for dx, dy in DIRECTIONS:
        c, r, run = column + dx, row + dy, 0
        while 0 <= c < 10 and 0 <= r < 10 and board[r][c] not in (7, mover):
            c, r, run = c + dx, r + dy, run + 1
        if run and 0 <= c < 10 and 0 <= r < 10 and board[r][c] == mover:
            total += run
    return total


def legal_moves(board, mover):
    return [(c, r) for r in range(10) for c in range(10) if captures(board, c, r, mover)]


def gentle_move(board, cursor):
    """The move that captures least, nearest the cursor: it keeps both sides on the board,
    so that the game runs to the hundredth disc."""
    moves = legal_moves(board, 9)
    if not moves:
        return None
    return min(moves, key=lambda m: (captures(board, m[0], m[1], 9), abs(m[0] - cursor[0]) + abs(m[1] - cursor[1]), m))


def cursor_keys(start, target):
    (c0, r0), (c1, r1) = start, target
    return (["Right"] * (c1 - c0) + ["Left"] * (c0 - c1) + ["Down"] * (r1 - r0) + ["Up"] * (r0 - r1))


@functools.lru_cache(maxsize=1)
def one_player_game():
    """The tokens of a whole game against the computer, and the move counts where it is checked."""
    tokens, cursor, checkpoints = list(SETUP_VGA_ONE), (4, 4), []
    for move in range(200):
        board = read_board(headless_shot(tokens, "game-plan"))
        if not any(7 in row for row in board):
            return tokens, checkpoints  # the hundredth disc: the final count is showing
        target = gentle_move(board, cursor)
        if target:
            tokens += cursor_keys(cursor, target) + ["Enter"]
            cursor = target
        elif legal_moves(board, 12):
            tokens.append("P")
        else:
            # Neither side can move: pass, with Esc typed ahead for the computer's turn.
            tokens.append("{ P Esc }")
            return tokens, checkpoints
        if move % 12 == 11:
            checkpoints.append(len(tokens))
    raise AssertionError("the game did not end in 200 moves")


def cell_click(cell):
    column, row = cell
    return f"click {25 + 20 * column} {23 + 16 * row}"


@functools.lru_cache(maxsize=1)
def one_player_game_by_clicks():
    """A whole game against the computer by presses alone, to the final count and its "Y"."""
    tokens, checkpoints = list(CLICKS_VGA_ONE), []
    for move in range(200):
        board = read_board(headless_shot(tokens, "game-plan-clicks"))
        if not any(7 in row for row in board):
            return tokens + [CLICK_YES], checkpoints + [len(tokens)]
        target = gentle_move(board, (4, 4))
        if target:
            tokens.append(cell_click(target))
        elif legal_moves(board, 12):
            tokens.append(CLICK_PASS)
        else:
            tokens.append("{ P Esc }")
            return tokens, checkpoints
        if move % 12 == 11:
            checkpoints.append(len(tokens))
    raise AssertionError("the game did not end in 200 moves")


# --- The page in Chromium ------------------------------------------------------------------


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        self.server.requests.append(self.path)
        super().do_GET()


class Site:
    """The built site on 127.0.0.1, on a port of its own, at the root or in a sub-folder."""

    def __init__(self, folder=""):
        root, self.copy = SITE, None
        if folder:
            root = self.copy = tempfile.mkdtemp(prefix="korvane-site-")
            shutil.copytree(SITE, os.path.join(root, folder))
        handler = functools.partial(QuietHandler, directory=root)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.server.requests = []
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}" + ("/" + folder if folder else "")
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        if self.copy:
            shutil.rmtree(self.copy)


def listens(pid, port):
    """Whether the process holds the socket that listens on the TCP port."""
    inodes = set()
    for table in ["/proc/net/tcp", "/proc/net/tcp6"]:
        with open(table) as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                if fields[3] == "0A" and int(fields[1].rsplit(":", 1)[1], 16) == port:
                    inodes.add(f"socket:[{fields[9]}]")
    fds = f"/proc/{pid}/fd"
    try:
        return any(os.readlink(os.path.join(fds, fd)) in inodes for fd in os.listdir(fds))
    except FileNotFoundError:
        return False


class OwnService(Service):
    """chromedriver on a port of its own. It takes the port that Selenium found free a moment
    before; another test's driver may have taken it since, and ours must not talk to that one."""

    def start(self):
        for _ in range(5):
            try:
                super().start()
            except WebDriverException:
                pass  # it could not listen on the port
            else:
                if listens(self.process.pid, self.port):
                    return
            if self.process and self.process.poll() is None:
                self.process.kill()
            if self.process:
                self.process.wait()
            self.port = free_port()
        raise AssertionError("chromedriver found no port of its own in 5 attempts")


class Browser(webdriver.Chrome):
    """Headless Chromium with a profile and a temporary folder of its own, removed when it quits:
    Chromium leaves its singleton socket's folder in TMPDIR, and a profile it is not given is
    made there too; its other settings go there as well."""

    def __init__(self, page_load_strategy="normal"):
        self.folder = tempfile.mkdtemp(prefix="korvane-chromium-")
        try:
            options = webdriver.ChromeOptions()
            options.binary_location = "/usr/bin/chromium"
            # "none" returns from a navigation at once, for a test that acts while the page loads.
            options.page_load_strategy = page_load_strategy
            # Chromium's sandbox cannot start as root; anyone else keeps it.
            if hasattr(os, "geteuid") and os.geteuid() == 0:
                options.add_argument("--no-sandbox")
            for argument in ["--headless=new", "--disable-gpu", "--window-size=1280,1000",
                             "--disable-extensions", "--no-first-run", "--disable-background-networking",
                             "--disable-component-update", "--disable-default-apps", "--disable-sync",
                             "--user-data-dir=" + os.path.join(self.folder, "profile")]:
                options.add_argument(argument)
            options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
            # Its crash reports' settings and its desktop settings would go to the home folder.
            environment = dict(os.environ, TMPDIR=self.folder, XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                               XDG_CACHE_HOME=os.path.join(self.folder, "cache"))
            service = OwnService("/usr/bin/chromedriver", env=environment)
            super().__init__(service=service, options=options)
            self.set_script_timeout(WAIT + 30)
            self.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": INPUT_WATCH})
        except BaseException:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise

    def quit(self):
        try:
            super().quit()
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)


def start_browser(page_load_strategy="normal"):
    return Browser(page_load_strategy)


def set_viewport(driver, width, height, scale=1):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})


def page_state(driver):
    return driver.execute_script(
        "return window.Module ? [Module.waiting || 0, Module.idleWaits || 0, Module.pauses || 0] : [0, 0, 0]")


def wait_until(probe, accept, what, timeout=None):
    """Polls probe() until accept(value) holds; fails with what was waited for and what was seen."""
    end = time.monotonic() + (timeout or WAIT)
    while True:
        seen = probe()
        if accept(seen):
            return seen
        if time.monotonic() > end:
            raise AssertionError(f"waited {timeout or WAIT} s for {what}; last seen: {seen!r}")
        time.sleep(0.01)


def wait_for(driver, condition, what):
    return wait_until(lambda: page_state(driver), condition, what + " (waiting, idle waits, pauses)")


def wait_script(driver, script, accept, what):
    """Waits until the page's script returns a value that accept() takes, and returns it."""
    return wait_until(lambda: driver.execute_script(script), accept, what)


def wait_ended(driver):
    return wait_script(driver, "return document.documentElement.dataset.ended", lambda v: v is not None,
                       "the end-of-program page (data-ended)")


# The page polls for its next idle point itself, between the program's turns: a round trip
# through chromedriver for every look took longer than most keys.
IDLE_AFTER = """
const [after, deadline, done] = arguments;
const end = performance.now() + deadline;
(function look() {
  const state = window.Module ? [Module.waiting || 0, Module.idleWaits || 0, Module.pauses || 0] : [0, 0, 0];
  if ((state[0] === 1 && state[1] > after) || performance.now() > end) done(state);
  else setTimeout(look, 1);
})();
"""


def wait_idle_after(driver, idle_waits):
    state = driver.execute_async_script(IDLE_AFTER, idle_waits, WAIT * 1000)
    if not (state[0] == 1 and state[1] > idle_waits):
        raise AssertionError(f"waited {WAIT} s for the idle point after idle wait {idle_waits}; "
                             f"last seen (waiting, idle waits, pauses): {state}")
    return state


SPECIAL = {"Enter": Keys.ENTER, "Esc": Keys.ESCAPE, "Backspace": Keys.BACKSPACE, "Space": " ", "Tab": Keys.TAB,
           "Up": Keys.ARROW_UP, "Down": Keys.ARROW_DOWN, "Left": Keys.ARROW_LEFT, "Right": Keys.ARROW_RIGHT}
GROUP_KEYS = {"Esc": "Escape", "Enter": "Enter", "Space": " "}


def keystrokes(token):
    if token.startswith('"'):
        return list(token[1:-1])
    if token in SPECIAL:
        return [SPECIAL[token]]
    assert len(token) == 1, f"no key for {token}"
    return [token]


def frame_point(driver, x, y):
    """The page's CSS point at the centre of the screen pixel (x, y) of the frame it shows."""
    info = driver.execute_script(
        "const r = Module.canvas.getBoundingClientRect();"
        "return {left: r.left, top: r.top, cssWidth: r.width, cssHeight: r.height, area: Module.area,"
        " fit: Module.pictureFit, width: Module.canvas.width, height: Module.canvas.height, frame: Module.frame};")
    ax, ay, aw, ah = picture_area(info)
    fw, fh = info["frame"]["width"], info["frame"]["height"]
    assert 0 <= x < fw and 0 <= y < fh, f"({x}, {y}) is off the {fw} x {fh} frame"
    device_x = ax + (x + 0.5) * aw / fw
    device_y = ay + (y + 0.5) * ah / fh
    return (info["left"] + device_x * info["cssWidth"] / info["width"],
            info["top"] + device_y * info["cssHeight"] / info["height"])


def press_at(driver, x, y, pointer):
    """A press and release at a CSS point: the mouse's left button, or a finger's tap (the
    page must then emulate a touch screen)."""
    if pointer == "touch":
        driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                               {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        return
    assert pointer == "mouse", pointer
    for kind in ["mousePressed", "mouseReleased"]:
        driver.execute_cdp_cmd("Input.dispatchMouseEvent",
                               {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})


def shown_touch_keys(driver):
    """The touch keys shown, by the key each types, in the page's order."""
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#touch-keys button'))"
        ".filter(b => b.offsetParent !== null).map(b => b.dataset.key)")


def touch_key_box(driver, key):
    return driver.execute_script(
        "const b = document.querySelector(`#touch-keys button[data-key=\"${arguments[0]}\"]`);"
        "if (!b || b.offsetParent === null) return null;"
        "const r = b.getBoundingClientRect(); return [r.left, r.top, r.width, r.height];", key)


def tap_touch_key(driver, key):
    """A finger's tap on the touch key, which must be shown."""
    box = wait_until(lambda: touch_key_box(driver, key), bool, f"the touch key {key!r} shown")
    press_at(driver, box[0] + box[2] / 2, box[1] + box[3] / 2, "touch")


def watch_presses(driver):
    """Records the page's state before and after its own handler takes each press on the canvas:
    the program has then done all it will with the press, and a test need not wait for it."""
    driver.execute_script(
        "window.pressLog = []; const state = () => [Module.waiting || 0, Module.idleWaits || 0, Module.pauses || 0];"
        "addEventListener('pointerdown', () => pressLog.push([state()]), true);"
        "Module.canvas.addEventListener('pointerdown', () => pressLog[pressLog.length - 1].push(state()));")


def wait_presses(driver, count):
    """The states (waiting, idle waits, pauses) before and after each of `count` presses."""
    return wait_script(driver, "return pressLog", lambda log: len(log) >= count and all(len(e) == 2 for e in log),
                       f"{count} presses taken by the page (states before and after)")


# The idle waits counted when each key or press reaches the page, before any handler of the
# page's takes it: the watch is set before the page's own scripts run, so that it listens
# first. A count read before sending would be stale when something else (a resize as the
# touch keys appear) woke the program in between, and one read by a later listener too new,
# the program having run on the key already.
INPUT_WATCH = """
window.inputIdleWaits = [];
const seen = () => inputIdleWaits.push(window.Module ? Module.idleWaits || 0 : 0);
addEventListener('keydown', seen, true);
addEventListener('pointerdown', seen, true);
"""


def send_and_wait_idle(driver, send):
    """Sends one key or press, then waits for the idle point after the one that took it."""
    count = driver.execute_script("return window.inputIdleWaits ? inputIdleWaits.length : null")
    assert count is not None, "the page was opened without the input watch (start_browser sets it)"
    send()
    at = wait_until(lambda: driver.execute_script("return inputIdleWaits.slice(arguments[0])", count),
                    lambda seen: len(seen) > 0, "the page to see the key or press")
    wait_idle_after(driver, at[0])


def type_tokens(driver, tokens, pointer="mouse"):
    """Types each key, or makes each press ("click X Y" in screen pixels), at the idle point
    that waits for it, and returns at the next one."""
    for token in tokens:
        if token.startswith("click "):
            _, x, y = token.split()
            point = frame_point(driver, int(x), int(y))
            send_and_wait_idle(driver, lambda: press_at(driver, *point, pointer))
            continue
        if token.startswith("{"):
            # Keys typed at once: both reach the queue before the program runs again.
            names = []
            for k in token.strip("{} ").split():
                names += list(k[1:-1]) if k.startswith('"') else [GROUP_KEYS.get(k, k)]
            # The count is read in the same turn of the page as the keys are sent.
            before = driver.execute_script(
                "const before = Module.idleWaits || 0;"
                "for (const key of arguments[0]) window.dispatchEvent(new KeyboardEvent('keydown', "
                "{key: key, bubbles: true, cancelable: true}));"
                "return before;", names)
            wait_idle_after(driver, before)
            continue
        for key in keystrokes(token):
            send_and_wait_idle(driver, lambda: ActionChains(driver).send_keys(key).perform())


PRESENTED = ("return [Module.presents || 0, Module.canvas.width, Module.canvas.height,"
             " Module.canvasSize.width, Module.canvasSize.height]")


def presented(info, after=-1):
    """Whether a picture was put after the count `after`, on a canvas of the size the page measured."""
    presents, width, height, measured_width, measured_height = info
    return presents > after and (width, height) == (measured_width, measured_height)


# The page keeps only the latest of each of its marks; this collects every cursor change as it
# is marked: its time, whether shown, and whether a restart.
OBSERVE_CURSOR = """
window.cursorLog = [];
new PerformanceObserver(list => {
  for (const e of list.getEntries())
    if (e.name === 'korvane-cursor') cursorLog.push([e.startTime, e.detail.shown, e.detail.restart]);
}).observe({type: 'mark'});
"""


def open_page(driver, site, query="?clock=" + CLOCK, fresh=True):
    """Opens the page at its title; fresh, without the games that earlier pages kept."""
    if fresh:
        driver.execute_cdp_cmd("Storage.clearDataForOrigin", {"origin": site.origin, "storageTypes": "local_storage"})
    driver.get(site.origin + "/" + query)
    wait_for(driver, lambda s: s[0] == 1 and s[1] >= 1, "the title's pause")
    wait_script(driver, PRESENTED, presented, "the title's picture on a canvas of the measured size "
                "(presents, canvas width and height, measured width and height)")


def page_picture(driver):
    """The screen's pixels as the page shows them, sampled at their centres, and the cursor."""
    # Encoded for speed, the picture is the same but its rows are all of the quick kind to decode.
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png", "optimizeForSpeed": True})
    _, _, channels, rows, _ = decode_png_rows(base64.b64decode(shot["data"]))
    info = driver.execute_script(
        "const r = Module.canvas.getBoundingClientRect();"
        "return {left: r.left, top: r.top, width: Module.canvas.width, height: Module.canvas.height,"
        " ratio: devicePixelRatio, frame: Module.frame, cursor: Module.cursor, area: Module.area,"
        " fit: Module.pictureFit};")
    ax, ay, aw, ah = picture_area(info)
    left = round(info["left"] * info["ratio"]) + ax
    top = round(info["top"] * info["ratio"]) + ay
    fw, fh = info["frame"]["width"], info["frame"]["height"]
    columns = [channels * (left + (2 * fx + 1) * aw // (2 * fw)) for fx in range(fw)]
    picture = []
    for fy in range(fh):
        row = rows[top + (2 * fy + 1) * ah // (2 * fh)]
        picture.append([tuple(row[x:x + 3]) for x in columns])
    return picture, info["cursor"]


class PageTestCase(unittest.TestCase):
    site = None
    driver = None

    @classmethod
    def setUpClass(cls):
        cls.site = Site()
        cls.driver = start_browser()
        set_viewport(cls.driver, 1280, 1000)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.site.stop()

    def assert_same_screen(self, expected_path, name, taken=None):
        """The page's screen (or the picture taken of it) equals the headless screenshot, the
        cursor's cells aside."""
        picture, cursor = taken or page_picture(self.driver)
        _, _, rows, palette = decode_png(read_file(expected_path))
        self.assertEqual((len(picture[0]), len(picture)), (len(rows[0]), len(rows)), f"{name}: frame size")
        wrong = []
        for y, row in enumerate(rows):
            for x, index in enumerate(row):
                if cursor and cursor["x"] <= x < cursor["x"] + cursor["width"] and \
                        cursor["y"] <= y < cursor["y"] + cursor["height"]:
                    continue
                if picture[y][x][:3] != palette[index]:
                    wrong.append((x, y, index, picture[y][x][:3]))
        if wrong:
            self.driver.save_screenshot(os.path.join(OUTPUT, name + ".page.png"))
        self.assertEqual(len(wrong), 0, f"{name}: {len(wrong)} pixels differ from {expected_path}, "
                                f"first (x, y, index, page colour): {wrong[:5]}")


class SameScreens(PageTestCase):
    """The same key script gives the same screens in the page as in the headless host."""

    cases = [
        ("title", []),
        ("video-type", ["Space"]),
        ("colours-refused", ["Space", '"2"', '"abc"', "Enter", '"99"', "Enter"]),
        ("fresh-vga", SETUP_VGA_TWO),
        ("fresh-ega", SETUP_EGA_TWO),
        ("moves-with-captures", SETUP_VGA_TWO + ["Down", "Down", "Enter", "Left", "Enter", "Left", "Enter"]),
        ("cursor-walk", SETUP_EGA_TWO + ["Up", "Up", "Up", "Up", "Up", "Left", "Left", "Left", "Left", "Left"]),
        ("pass", SETUP_VGA_TWO + ["P"]),
    ]

    def test_scripts(self):
        for name, tokens in self.cases:
            with self.subTest(name):
                open_page(self.driver, self.site)
                type_tokens(self.driver, tokens)
                self.assert_same_screen(headless_shot(tokens, name), name)

    def test_occupied_message_during_its_pause(self):
        tokens = SETUP_VGA_TWO + ["Right", "Enter"]
        expected = headless_pause_shot(tokens, "occupied")
        # The message shows for a second of real time, and the photograph must fall inside it: a
        # page that shows the pause before and after the photograph showed it all along. A machine
        # too busy to photograph within the second gets another go, and the page's state says so.
        for attempt in range(3):
            open_page(self.driver, self.site)
            type_tokens(self.driver, tokens[:-1])
            pauses = page_state(self.driver)[2]
            ActionChains(self.driver).send_keys(Keys.ENTER).perform()
            during = wait_for(self.driver, lambda s: s[2] > pauses, "the message's pause")
            picture = page_picture(self.driver)
            if during[0] == 2 and page_state(self.driver) == during:
                self.assert_same_screen(expected, "occupied", picture)
                return
            print(f"note: occupied: attempt {attempt + 1} photographed after the pause", file=sys.stderr)
        self.fail("in three attempts the page was not photographed within the message's second")

    def test_device_pixel_ratio_two(self):
        set_viewport(self.driver, 700, 560, scale=2)
        try:
            open_page(self.driver, self.site)
            type_tokens(self.driver, SETUP_VGA_TWO)
            canvas = self.driver.execute_script("return [Module.canvas.width, Module.canvas.height]")
            self.assertEqual(canvas[0], 1400, "the canvas is drawn in device pixels")
            self.assert_same_screen(headless_shot(SETUP_VGA_TWO, "fresh-vga-ratio-2"), "fresh-vga-ratio-2")
        finally:
            set_viewport(self.driver, 1280, 1000)

    def test_resize_draws_again(self):
        open_page(self.driver, self.site)
        type_tokens(self.driver, SETUP_EGA_TWO)
        for width, height in [(900, 1000), (1280, 600)]:
            with self.subTest(f"{width}x{height}"):
                presents = self.driver.execute_script("return Module.presents")
                set_viewport(self.driver, width, height)
                wait_script(self.driver, PRESENTED, lambda info: presented(info, presents) and info[1] == width,
                            f"a picture put on a canvas {width} wide (presents, canvas width and height, "
                            "measured width and height)")
                self.assert_same_screen(headless_shot(SETUP_EGA_TWO, "fresh-ega-resized"), f"resized-{width}")
        set_viewport(self.driver, 1280, 1000)

    def test_whole_one_player_game(self):
        tokens, checkpoints = one_player_game()
        open_page(self.driver, self.site)
        done = 0
        for end in checkpoints + [len(tokens)]:
            type_tokens(self.driver, tokens[done:end])
            done = end
            name = f"one-player-{end}"
            self.assert_same_screen(headless_shot(tokens[:end], name), name)


class PageBehaviour(PageTestCase):

    def test_game_keys_are_kept_and_browser_keys_are_left_alone(self):
        open_page(self.driver, self.site)
        type_tokens(self.driver, SETUP_VGA_TWO)
        # A page long enough to scroll, and a record of what the page did with each key.
        self.driver.execute_script(
            "document.body.style.height = '5000px'; document.body.style.overflow = 'visible';"
            "document.documentElement.style.overflow = 'visible'; window.keysSeen = [];"
            "window.addEventListener('keydown', e => keysSeen.push([e.key, e.defaultPrevented]));"
            "window.scrollEnds = []; addEventListener('scrollend', () => scrollEnds.push(scrollY));")
        for key in [Keys.ARROW_DOWN, Keys.ARROW_UP, " ", Keys.PAGE_DOWN]:
            ActionChains(self.driver).send_keys(key).perform()
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys("r").key_up(Keys.CONTROL).perform()
        seen = wait_script(self.driver, "return keysSeen", lambda seen: len(seen) >= 6, "the six keys' events")
        kept = {key: prevented for key, prevented in seen}
        self.assertEqual(kept.get("ArrowDown"), True, seen)
        self.assertEqual(kept.get("ArrowUp"), True, seen)
        self.assertEqual(kept.get(" "), True, seen)
        self.assertEqual(kept.get("PageDown"), False, "PgDn is the PC's, but the game does not use it")
        self.assertEqual(kept.get("r"), False, "Ctrl+R stays the browser's")
        # On a page that could scroll, an arrow does not. PgDn, which the page leaves alone,
        # scrolls by a page: the arrow and a PgDn after it end where a PgDn alone does, as the
        # browser handles keys in order, so no time has to pass for a scroll that does not come.
        # The scroll back to the top may end with a scroll of its own, at 0, which is passed over.
        ends = "return scrollEnds.filter(y => y > 0)"
        page_down = wait_script(self.driver, ends, len, "the end of PgDn's scroll (the scrolls' ends)")[0]
        self.driver.execute_script("scrollTo(0, 0); scrollEnds.length = 0;")
        self.assertEqual(self.driver.execute_script("return scrollY"), 0)
        type_tokens(self.driver, ["Down"])
        ActionChains(self.driver).send_keys(Keys.PAGE_DOWN).perform()
        after = wait_script(self.driver, ends, len, "the end of PgDn's scroll after the arrow (the scrolls' ends)")
        self.assertEqual(after[0], page_down, "an arrow scrolled the page")
        self.assertTrue(self.driver.execute_script("return Array.isArray(window.keysSeen)"), "Ctrl+R reloaded the page")

    def test_cursor_blinks_and_an_unchanged_screen_is_not_drawn_again(self):
        open_page(self.driver, self.site)
        type_tokens(self.driver, ["Space", '"2"'])  # the colour prompt's typing cursor
        # The cursor's place is photographed until it has shown both ways, for a minute at most.
        shown = set()

        def both_ways():
            picture, cursor = page_picture(self.driver)
            self.assertIsNotNone(cursor)
            shown.add(picture[cursor["y"]][cursor["x"]][:3])
            return shown

        wait_until(both_ways, lambda seen: len(seen) >= 2, "the cursor's place shown both ways")
        self.assertEqual(len(shown), 2, f"the cursor's place showed {shown}")
        type_tokens(self.driver, ['"9"', "Enter", '"12"', "Enter", '"2"'])
        # A second passes, which is what is tested: nothing changes, so nothing is drawn.
        before = self.driver.execute_script("return [Module.presents, performance.now()]")
        time.sleep(1.0)
        after = self.driver.execute_script("return [Module.presents, performance.now()]")
        self.assertGreaterEqual(after[1] - before[1], 1000, "the page's clock did not see the second pass")
        self.assertEqual(after[0], before[0], "the board was drawn again while nothing changed")

    def test_cursor_at_its_cell_in_the_text_colour_restarting_with_each_key(self):
        """The colour prompt's typing cursor: exactly over its cell's scan lines, in the colour
        of the typed text, shown at once by a key and toggled every 229 ms from there."""
        half_period = 229
        tokens = ["Space", '"2"', '"9"']
        open_page(self.driver, self.site)
        # The blink's phase starts when the program tells the page to show the cursor; the log
        # has the change once it is drawn, which on a busy machine can be milliseconds later.
        self.driver.execute_script(
            OBSERVE_CURSOR + "window.cursorCalls = []; const show = Module.showCursor;"
            "Module.showCursor = function () { cursorCalls.push(performance.now()); return show.apply(this, arguments); };")
        type_tokens(self.driver, tokens[:-1])
        # A blink before the key, so that the key restarts a running blink.
        wait_script(self.driver, "return cursorLog.slice(-1)", lambda last: last and not last[0][2],
                    "a blink after the cursor showed (the last change: time, shown, restart)")
        typed_at = self.driver.execute_script("return performance.now()")
        type_tokens(self.driver, tokens[-1:])
        # Six changes after the key's restart, however long a busy machine takes to make them.
        log = wait_script(self.driver, "return cursorLog.slice()",
                          lambda log: len([e for e in log if e[0] >= typed_at]) >= 7,
                          "the key's restart and six blinks after it (time, shown, restart)")
        restarts = [i for i, (at, on, restart) in enumerate(log) if restart and at >= typed_at]
        self.assertEqual(len(restarts), 1, f"one restart by the key: {log}")
        calls = self.driver.execute_script("return cursorCalls")
        start = max(at for at in calls if at <= log[restarts[0]][0])
        changes = log[restarts[0]:]
        self.assertGreaterEqual(len(changes), 6, f"the blinks after the key: {changes}")
        for n, (at, on, _) in enumerate(changes):
            with self.subTest(change=n):
                self.assertEqual(on, n % 2 == 0, "shown and hidden in turn, shown first")
                # Timers come late on a loaded machine, and early only by the page's 2.3 ms
                # allowance for a coarse clock; late ones do not add up. Measured from the call
                # that restarted the blink, which comes before the phase's start.
                self.assertGreaterEqual(at - start, n * half_period - 3)
                self.assertLess(at - start, n * half_period + 100)

        # Where and in what colour: the typed "9" is in the text colour, in the cell before.
        _, _, rows, palette = decode_png(read_file(headless_shot(tokens, "cursor-colour")))
        cursor = self.driver.execute_script("return Module.cursor")
        x, y, width, height = cursor["x"], cursor["y"], cursor["width"], cursor["height"]
        self.assertEqual((width, height), (8, 1), "an underline of a graphics cell")
        background = rows[y][x]
        glyph = [i for row in rows[y - 7:y + 1] for i in row[x - width:x] if i != background]
        self.assertTrue(glyph, "the typed digit is left of the cursor")
        text_colour = palette[max(set(glyph), key=glyph.count)]
        seen = set()
        end = time.monotonic() + WAIT
        while time.monotonic() < end:
            picture, _ = page_picture(self.driver)
            cells = {picture[cy][cx][:3] for cy in range(y, y + height) for cx in range(x, x + width)}
            self.assertEqual(len(cells), 1, f"the cursor covers its cells, all of them: {cells}")
            shown = cells.pop()
            self.assertIn(shown, [text_colour, palette[background]])
            # Around it, the screen as the headless host has it.
            for cx, cy in [(x - 1, y), (x + width, y), (x, y - 1), (x + width - 1, y + height)]:
                self.assertEqual(picture[cy][cx][:3], palette[rows[cy][cx]], f"({cx}, {cy}) beside the cursor")
            seen.add(shown)
            if len(seen) == 2:
                break
        self.assertEqual(seen, {text_colour, palette[background]}, "the cursor both shown and hidden")

    def test_timing_marks_are_the_latest_of_each_and_a_reader_may_clear_them(self):
        """The loading's moments, the first frame, the program's last wake and sleep, the measure
        between them and the cursor's last change are User Timing marks, one of each however long
        the page runs."""
        latest = ("return performance.getEntries().filter(e => e.name.startsWith('korvane-'))"
                  ".map(e => [e.name, e.entryType, e.startTime, e.duration, e.detail || null])")
        open_page(self.driver, self.site)
        self.driver.execute_script(OBSERVE_CURSOR)
        type_tokens(self.driver, ["Space", '"2"', '"9"', "Backspace", '"9"'])  # the blinking typing cursor
        wait_script(self.driver, "return cursorLog.length", lambda n: n >= 8,
                    "eight changes of the cursor, blinks among them (changes seen)")
        entries = self.driver.execute_script(latest)
        names = [(name, kind) for name, kind, *_ in entries]
        self.assertEqual(sorted(names), [("korvane-compiled", "mark"), ("korvane-cursor", "mark"),
                                         ("korvane-first-frame", "mark"), ("korvane-page-ready", "mark"),
                                         ("korvane-ran", "measure"), ("korvane-slept", "mark"),
                                         ("korvane-started", "mark"), ("korvane-woke", "mark")], entries)
        at = {name: (start, duration, detail) for name, _, start, duration, detail in entries}
        self.assertLess(at["korvane-first-frame"][0], at["korvane-woke"][0])
        self.assertLessEqual(at["korvane-woke"][0], at["korvane-slept"][0], "asleep at an idle point")
        self.assertEqual(at["korvane-ran"][0], at["korvane-woke"][0], "the measure starts at the wake")
        self.assertAlmostEqual(at["korvane-ran"][0] + at["korvane-ran"][1], at["korvane-slept"][0], places=3,
                               msg="the measure ends at the sleep")
        self.assertEqual(set(at["korvane-cursor"][2]), {"shown", "restart"})

        # A reader that clears every mark leaves the page working; the next run marks again.
        self.driver.execute_script("performance.clearMarks(); performance.clearMeasures();")
        type_tokens(self.driver, ["Backspace"])
        wait_script(self.driver, latest, lambda found: {"korvane-woke", "korvane-slept", "korvane-ran"} <=
                    {name for name, *_ in found}, "the wake, sleep and run marked again (the marks)")

    def test_the_bar_laid_out_after_the_first_picture_keeps_its_size(self):
        """The bar waits for the first picture to be laid out, keeping the room of its one row
        meanwhile, so that the picture is put once, at its final size."""
        puts = ("window.canvasPuts = []; const put = CanvasRenderingContext2D.prototype.putImageData;"
                "CanvasRenderingContext2D.prototype.putImageData = function () {"
                " if (this.canvas.id === 'screen') canvasPuts.push([this.canvas.width, this.canvas.height]);"
                " return put.apply(this, arguments); };")
        watch = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": puts})
        try:
            # Wide enough for one row, narrow enough to wrap, short enough to scroll, and at a ratio of 2.
            for width, height, scale in [(1280, 1000, 1), (800, 700, 1), (640, 700, 1), (1280, 450, 1),
                                         (1000, 700, 2)]:
                with self.subTest(f"{width}x{height} at {scale}"):
                    set_viewport(self.driver, width, height, scale)
                    open_page(self.driver, self.site)
                    wait_script(self.driver, "return document.documentElement.classList.contains('starting')",
                                lambda starting: not starting, "the bar laid out after the first picture (starting)")
                    # Two frames later a change of the stage's size has been measured, and drawn for.
                    self.driver.execute_async_script("const done = arguments[0];"
                                                     "requestAnimationFrame(() => requestAnimationFrame(done));")
                    wait_script(self.driver, PRESENTED, presented, "the picture on a canvas of the measured size "
                                "(presents, canvas width and height, measured width and height)")
                    seen = self.driver.execute_script(
                        "return [canvasPuts, [Module.canvasSize.width, Module.canvasSize.height],"
                        " document.getElementById('bar').getBoundingClientRect().height,"
                        " document.getElementById('share').getBoundingClientRect().height]")
                    put, final, bar, button = seen
                    self.assertTrue(put, "no picture put")
                    self.assertEqual({tuple(size) for size in put}, {tuple(final)},
                                     f"the picture's sizes as put, against the final one: {seen}")
                    self.assertGreater(button, 0, f"the bar's buttons have no room: {seen}")
                    self.assertGreaterEqual(bar, button, seen)
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": watch["identifier"]})
            set_viewport(self.driver, 1280, 1000)

    def test_end_page_after_q_and_start_again(self):
        open_page(self.driver, self.site)
        type_tokens(self.driver, SETUP_VGA_TWO)
        ActionChains(self.driver).send_keys("q").perform()
        self.assertEqual(wait_ended(self.driver), "0")
        message = self.driver.find_element(By.ID, "message")
        self.assertTrue(message.is_displayed())
        self.assertIn("The game has ended.", message.text)
        # The offer takes Enter, as a button does: the game keeps no keys while it is over.
        before = page_state(self.driver)[1]
        ActionChains(self.driver).send_keys(Keys.ENTER).perform()
        wait_idle_after(self.driver, before)
        self.assertFalse(message.is_displayed())
        self.assert_same_screen(headless_shot([], "title-again"), "title-again")

    def test_touch_keys_under_touch_emulation(self):
        open_page(self.driver, self.site)
        self.assertFalse(self.driver.find_element(By.ID, "touch-keys").is_displayed(),
                         "the touch keys show beside a mouse and a keyboard")
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        try:
            open_page(self.driver, self.site)
            touch = self.driver.find_element(By.ID, "touch-keys")
            self.assertTrue(touch.is_displayed(), "the touch keys are hidden on a touch screen")
            self.assertEqual(shown_touch_keys(self.driver), [" "], "the title asks for any key")

            def tap_key(key):
                before = page_state(self.driver)[1]
                tap_touch_key(self.driver, key)
                wait_idle_after(self.driver, before)

            # Taps on the picture and on the keys, with the digits' editing and Esc.
            type_tokens(self.driver, [CLICK_TITLE], "touch")
            for key in ["2", "9", "Enter", "1", "3", "Backspace", "2", "Enter"]:
                tap_key(key)
            type_tokens(self.driver, ["click 287 103", "click 105 119"], "touch")
            tokens = [CLICK_TITLE, '"2"', '"9"', "Enter", '"13"', "Backspace", '"2"', "Enter", "click 287 103",
                      "click 105 119"]
            self.assert_same_screen(headless_shot(tokens, "touch-keys"), "touch-keys")
            # Esc, which no tap on the picture stands for, ends the program at its second tap.
            tap_touch_key(self.driver, "Escape")
            tap_touch_key(self.driver, "Escape")
            self.assertEqual(wait_ended(self.driver), "0")
        finally:
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    def test_screenshot_and_fullscreen_buttons(self):
        folder = os.path.join(self.driver.folder, "downloads")
        os.mkdir(folder)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
        open_page(self.driver, self.site)
        type_tokens(self.driver, SETUP_EGA_TWO)
        self.driver.find_element(By.ID, "screenshot").click()
        # Chromium writes a download under another name and renames it when it is complete.
        files = wait_until(lambda: sorted(os.listdir(folder)),
                           lambda files: files and all(n.endswith(".png") for n in files),
                           f"a finished download in {folder}")
        names = [n for n in files if n.endswith(".png")]
        self.assertEqual(len(names), 1, files)
        self.assertRegex(names[0], r"^korvane-\d{8}-\d{6}\.png$")
        # The native program's file: the same indices, palette and pixel shape (pHYs 6 : 5 per unit).
        saved = read_file(os.path.join(folder, names[0]))
        expected_file = read_file(headless_shot(SETUP_EGA_TWO, "screenshot-button"))
        self.assertEqual(decode_png(saved), decode_png(expected_file), "the downloaded screenshot is not the screen")
        self.assertEqual(png_chunk(saved, b"pHYs"), png_chunk(expected_file, b"pHYs"))
        self.assertEqual(png_chunk(saved, b"pHYs"), struct.pack(">IIB", 6, 5, 0))

        fullscreen = "return !!document.fullscreenElement"
        self.driver.find_element(By.ID, "fullscreen").click()
        wait_script(self.driver, fullscreen, lambda on: on, "the page in fullscreen")
        self.driver.find_element(By.ID, "fullscreen").click()
        wait_script(self.driver, fullscreen, lambda on: not on, "the page out of fullscreen")
        # The buttons took no keys from the game: an arrow still moves the cursor box.
        type_tokens(self.driver, ["Down"])
        self.assert_same_screen(headless_shot(SETUP_EGA_TWO + ["Down"], "after-buttons"), "after-buttons")

    def test_no_request_leaves_the_origin_and_the_site_is_complete(self):
        self.driver.get_log("performance")  # what came before
        open_page(self.driver, self.site)
        type_tokens(self.driver, SETUP_VGA_TWO)
        urls = []
        for entry in self.driver.get_log("performance"):
            message = entry["message"]
            if '"Network.requestWillBeSent"' in message:
                start = message.find('"url":"') + 7
                urls.append(message[start:message.find('"', start)])
        self.assertTrue(urls, "no requests were seen")
        outside = [u for u in urls if not (u.startswith(self.site.origin + "/") or u.startswith(("data:", "blob:")))]
        self.assertFalse(outside, f"requests outside {self.site.origin}: {outside}")
        served = {p.split("?")[0].lstrip("/") or "index.html" for p in self.site.server.requests}
        self.assertEqual(served - set(os.listdir(SITE)), set(), "the page asked for files the site lacks")
        self.assertEqual(set(os.listdir(SITE)) - served, set(), "the site holds files the page never loads")


class SameScreensByClicks(PageTestCase):
    """Mouse clicks and touch taps on the picture give the screens of the headless host's
    script with the same "click X Y" tokens and, where the clock plays no part, of the keys
    they stand for."""

    cases = [
        # (name, tokens with clicks, the keys they stand for or None)
        ("click-title", [CLICK_TITLE], ["Space"]),
        ("click-vga", ["Space", CLICK_VGA], ["Space", '"2"']),
        ("click-ega", ["Space", CLICK_EGA], ["Space", '"1"']),
        ("click-legend-lines", CLICKS_VGA_COLOURS, SETUP_VGA_TWO[:-1]),
        ("click-two", CLICKS_VGA_TWO, SETUP_VGA_TWO),
        ("click-one", CLICKS_VGA_ONE, SETUP_VGA_ONE),
        ("click-cell-capture", CLICKS_VGA_TWO + ["click 145 87"], SETUP_VGA_TWO + ["Right", "Right", "Enter"]),
        ("click-cell-walk", CLICKS_VGA_TWO + ["click 105 119", "click 25 23"],
         SETUP_VGA_TWO + ["Down", "Down", "Enter"] + ["Left"] * 4 + ["Up"] * 6 + ["Enter"]),
        ("click-pass", CLICKS_VGA_TWO + [CLICK_PASS], SETUP_VGA_TWO + ["P"]),
        ("click-on-nothing", CLICKS_VGA_TWO + ["click 270 12", "click 5 5"], SETUP_VGA_TWO),
        # The computer's replies: the presses took the ticks that the headless clicks take.
        ("click-computer-replies", CLICKS_VGA_ONE + ["click 145 87", "click 105 87", "click 25 23"], None),
        ("click-replay-yes", FINAL_COUNT + [CLICK_YES], FINAL_COUNT + ["Y"]),
    ]

    def check_cases(self, pointer):
        for name, tokens, keys in self.cases:
            with self.subTest(name):
                open_page(self.driver, self.site)
                type_tokens(self.driver, tokens, pointer)
                self.assert_same_screen(headless_shot(tokens, name), f"{name}-{pointer}")
                if keys:
                    self.assert_same_screen(headless_shot(keys, name + "-keys"), f"{name}-{pointer}-as-keys")

    def test_mouse_clicks(self):
        self.check_cases("mouse")

    def test_touch_taps(self):
        # Room for the touch keys and still twice the text mode's width, whose pixels are then
        # unmixed at their centres.
        set_viewport(self.driver, 1400, 1300)
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        try:
            self.check_cases("touch")
        finally:
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
            set_viewport(self.driver, 1280, 1000)

    def test_no_ends_the_program(self):
        open_page(self.driver, self.site)
        type_tokens(self.driver, FINAL_COUNT)
        press_at(self.driver, *frame_point(self.driver, 128, 199), "mouse")
        self.assertEqual(wait_ended(self.driver), "0")

    def test_presses_on_the_bars_change_nothing(self):
        # A wide page: the picture has bars left and right. A press there is no press at all:
        # the program does not even look; one on the picture is the title's key.
        set_viewport(self.driver, 1600, 1000)
        try:
            open_page(self.driver, self.site)
            box = self.driver.execute_script("const r = Module.canvas.getBoundingClientRect(); "
                                              "return [r.left, r.top, r.width, r.height]")
            watch_presses(self.driver)
            for x in [box[0] + 5, box[0] + box[2] - 5]:
                press_at(self.driver, x, box[1] + box[3] / 2, "mouse")
            for before, after in wait_presses(self.driver, 2):
                self.assertEqual(after, before, "a press on a bar ended the wait")
            self.assert_same_screen(headless_shot([], "title-after-bar-presses"), "title-after-bar-presses")
            type_tokens(self.driver, [CLICK_TITLE])
            self.assert_same_screen(headless_shot([CLICK_TITLE], "title-clicked-wide"), "title-clicked-wide")
        finally:
            set_viewport(self.driver, 1280, 1000)

    def test_presses_during_a_pause_change_nothing(self):
        # The occupied cell's pause in a one-player game: presses on a legal cell and on the
        # pass legend then neither act nor take a tick, so the computer's reply to the next
        # move is the headless one.
        tokens = CLICKS_VGA_ONE + ["click 105 87"]
        # The pause is a second of real time and the presses must fall inside it; a machine too
        # busy to make them within the second gets another go, and the page's state says so.
        for attempt in range(3):
            open_page(self.driver, self.site)
            type_tokens(self.driver, tokens[:-1])
            before = page_state(self.driver)
            press_at(self.driver, *frame_point(self.driver, 105, 87), "mouse")
            if wait_for(self.driver, lambda s: s[2] > before[2], "the message's pause")[0] != 2:
                print(f"note: pressed-during-pause: attempt {attempt + 1} saw the pause over", file=sys.stderr)
                continue
            watch_presses(self.driver)
            for x, y in [(145, 87), (250, 155), (145, 87)]:
                press_at(self.driver, *frame_point(self.driver, x, y), "mouse")
            presses = wait_presses(self.driver, 3)
            # A press that came when the pause had ended by itself makes the attempt void; one
            # in the pause must leave it as it was.
            in_pause = [p for p in presses if p[0][0] == 2]
            for before_press, after_press in in_pause:
                self.assertEqual(after_press, before_press, f"a press ended the pause: {presses}")
            if len(in_pause) == len(presses):
                break
            print(f"note: pressed-during-pause: attempt {attempt + 1} pressed after the pause: {presses}",
                  file=sys.stderr)
        else:
            self.fail("in three attempts the presses did not fall within the message's second")
        wait_idle_after(self.driver, before[1])
        self.assert_same_screen(headless_shot(tokens, "pressed-during-pause"), "pressed-during-pause")
        type_tokens(self.driver, ["click 145 87"])
        self.assert_same_screen(headless_shot(tokens + ["click 145 87"], "pressed-during-pause-then-move"),
                                "pressed-during-pause-then-move")

    def test_whole_one_player_game_by_clicks(self):
        tokens, checkpoints = one_player_game_by_clicks()
        open_page(self.driver, self.site)
        done = 0
        for end in checkpoints + [len(tokens)]:
            type_tokens(self.driver, tokens[done:end])
            done = end
            name = f"one-player-clicks-{end}"
            self.assert_same_screen(headless_shot(tokens[:end], name), name)


# Three moves of the player's, each answered by the computer on the page's virtual clock.
COMPUTER_REPLIES = CLICKS_VGA_ONE + ["click 145 87", "click 105 87", "click 25 23"]


class RecordingPage(PageTestCase):
    """What the tests of recordings do with the page: save, share, replay headless."""

    def downloads(self):
        folder = os.path.join(self.driver.folder, "downloads-" + self._testMethodName)
        os.mkdir(folder)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
        return folder

    def save_recording(self, folder):
        """Presses "Save recording" and returns the finished download's path."""
        self.driver.find_element(By.ID, "save-recording").click()
        # Chromium writes a download under another name and renames it when it is complete.
        files = wait_until(lambda: sorted(os.listdir(folder)),
                           lambda files: files and all(n.endswith(".rec") for n in files),
                           f"a finished recording in {folder}")
        self.assertEqual(len(files), 1, files)
        self.assertRegex(files[0], r"^korvane-\d{8}-\d{6}\.rec$")
        return os.path.join(folder, files[0])

    def replay_headless(self, path, name):
        """The headless replay's last screen, of a recording that ends where the player is waited for."""
        shot = os.path.join(OUTPUT, name + ".replayed.png")
        run = subprocess.run([KORVANE, "--display", "headless", "--replay", path, "--screenshot", shot],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 3, f"headless replay of {path}: {run.stderr}")
        self.assertIn("used up", run.stderr)
        return shot

    def share(self):
        """Presses "Share this game" and returns the link the page shows."""
        self.driver.execute_script("Module.shareLink = null")
        self.driver.find_element(By.ID, "share").click()
        link = wait_script(self.driver, "return Module.shareLink", lambda v: v, "the shared link")
        shown = self.driver.find_element(By.ID, "share-link")
        self.assertTrue(shown.is_displayed(), "the link is not shown")
        self.assertEqual(shown.get_attribute("value"), link)
        return link

    def recording_in(self, link):
        prefix = "#replay="
        self.assertIn(prefix, link)
        code = link.split(prefix, 1)[1]
        data = base64.urlsafe_b64decode(code + "=" * (-len(code) % 4))
        return zlib.decompress(data, -15).decode()


class Recordings(RecordingPage):
    """The page records every run: a saved recording replays headless to the page's screen, and
    a shared link replays in a fresh page to the same screen, where the player plays on."""

    COMPUTER_REPLIES = COMPUTER_REPLIES
    LONGEST_LINK = 4000

    def test_saved_recording_replays_headless_to_the_page_screen(self):
        folder = self.downloads()
        open_page(self.driver, self.site)
        type_tokens(self.driver, self.COMPUTER_REPLIES)
        picture = page_picture(self.driver)
        path = self.save_recording(folder)
        self.assert_same_screen(self.replay_headless(path, "saved"), "saved", picture)
        # Saved again later, the recording has grown by what came since, and still replays.
        type_tokens(self.driver, ["Down"])
        os.remove(path)
        self.assert_same_screen(self.replay_headless(self.save_recording(folder), "saved-later"), "saved-later")

    def test_recording_of_a_run_that_ended(self):
        folder = self.downloads()
        open_page(self.driver, self.site)
        type_tokens(self.driver, self.COMPUTER_REPLIES)
        ActionChains(self.driver).send_keys("q").perform()
        self.assertEqual(wait_ended(self.driver), "0")
        path = self.save_recording(folder)
        with open(path) as f:
            self.assertRegex(f.read().splitlines()[-2], r'^w: "q"', "the run's last key is its last call")
        # The headless replay ends where the run did, the recording used up by then.
        run = subprocess.run([KORVANE, "--display", "headless", "--replay", path], capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stderr), (0, ""))

    def test_shared_link_replays_in_a_fresh_page_and_the_player_plays_on(self):
        open_page(self.driver, self.site)
        type_tokens(self.driver, self.COMPUTER_REPLIES)
        link = self.share()
        expected = headless_shot(self.COMPUTER_REPLIES, "shared")
        self.driver.get("about:blank")
        self.driver.get(link)
        wait_script(self.driver, "return window.Module && Module.replaying === false && Module.waiting === 1",
                    lambda done: done, "the replay's end at an idle point")
        self.assert_same_screen(expected, "shared-replayed")
        # The game is the player's: a key moves the cursor box as it would have in the first page.
        type_tokens(self.driver, ["Down"])
        self.assert_same_screen(headless_shot(self.COMPUTER_REPLIES + ["Down"], "shared-played-on"),
                                "shared-played-on")

    def test_damaged_link_is_said_and_nothing_starts(self):
        for name, hash_part in [("not base64", "#replay=%%%"), ("not deflated", "#replay=AAAA"),
                                ("not a recording", "#replay=" + base64.urlsafe_b64encode(
                                    zlib.compress(b"hello\n")[2:-4]).decode().rstrip("="))]:
            with self.subTest(name):
                self.driver.get("about:blank")
                self.driver.get(self.site.origin + "/" + hash_part)
                text = wait_script(self.driver, "return document.getElementById('message').hidden ? null : "
                                   "document.getElementById('message-text').textContent", lambda v: v,
                                   "a message about the link")
                self.assertIn("link", text)
                self.assertEqual(page_state(self.driver), [0, 0, 0], "the game started")

    def test_whole_one_player_game_saved_and_shared(self):
        folder = self.downloads()
        tokens, _ = one_player_game()
        open_page(self.driver, self.site)
        type_tokens(self.driver, tokens)
        picture = page_picture(self.driver)
        path = self.save_recording(folder)
        self.assert_same_screen(self.replay_headless(path, "whole-saved"), "whole-saved", picture)
        link = self.share()
        print(f"note: a whole one-player game: recording {os.path.getsize(path)} bytes, link {len(link)} characters",
              file=sys.stderr)
        self.assertLess(len(link), self.LONGEST_LINK)
        with open(path) as f:
            self.assertEqual(self.recording_in(link), f.read(), "the link holds the saved recording")
        shared = os.path.join(OUTPUT, "whole-shared.rec")
        with open(shared, "w") as f:
            f.write(self.recording_in(link))
        self.assert_same_screen(self.replay_headless(shared, "whole-shared"), "whole-shared", picture)


def paced(tokens, seconds):
    """The tokens with `seconds` of thought before each: a player's pace, for a replay to keep."""
    out = []
    for token in tokens:
        out += [f"wait {seconds}", token]
    return out


def recorded_link(site, tokens, name):
    """The headless host's recording of the tokens, and a link to the page that replays it on
    the page's virtual clock (which the game carries on from once it is the player's)."""
    path = os.path.join(OUTPUT, name + ".rec")
    headless_run(tokens, name + "-recorded", "--record", path)
    text = read_file(path).decode()
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    code = base64.urlsafe_b64encode(deflate.compress(text.encode()) + deflate.flush()).decode().rstrip("=")
    return text, site.origin + "/?clock=" + CLOCK + "#replay=" + code


REPLAY_STATE = ("return window.Module ? [Module.replaying === true, Module.replayPaused === true,"
                " Module.replayIdleWaits || 0, Module.pauses || 0] : [false, false, 0, 0]")


class LinkReplays(RecordingPage):
    """A link's game replays at its recorded pace: Space or a tap on the picture pauses and
    resumes it, Right skips to the next point where the player was waited for, Esc hands the
    game to the player there; the player's other keys never reach the game meanwhile. What is
    played after is recorded with what was replayed."""

    KEYS = COMPUTER_REPLIES

    def state(self):
        return self.driver.execute_script(REPLAY_STATE)

    def wait_replay(self, accept, what):
        return wait_until(self.state, accept, what + " (replaying, paused, idle waits, pauses)")

    def expected(self, keys, seconds, name):
        """The headless screen after the first `keys` keys of the recording typed at its pace."""
        return headless_shot(paced(self.KEYS[:keys], seconds), name)

    def open_link(self, link):
        """Opens the link, and returns once its replay waits at its second idle point: the pace
        is counted from the recording's first clock reading, which comes with the title's key."""
        self.driver.get("about:blank")
        self.driver.get(link)
        return self.wait_replay(lambda s: s[0] and s[2] >= 2, "the replay's video question")

    def unchanged_while_paused(self, idle, name):
        """Paused: the replay looks at the keys each second and goes no further, for longer
        than the recorded pause before the next key."""
        _, paused, at, pauses = self.wait_replay(lambda s: s[1], "the replay paused")
        self.assertEqual(at, idle)
        later = self.wait_replay(lambda s: s[3] >= pauses + 5, "five looks at the keys while paused")
        self.assertEqual(later[:3], [True, True, idle], "the paused replay went on")
        self.assert_same_screen(self.expected(idle - 1, 3, name), name + "-paused")

    def test_space_and_a_tap_on_the_picture_pause_and_resume(self):
        _, link = recorded_link(self.site, paced(self.KEYS, 3), "paused")
        self.open_link(link)
        self.assert_same_screen(self.expected(1, 3, "paused-1"), "paused-1")
        ActionChains(self.driver).send_keys(" ").perform()
        self.unchanged_while_paused(2, "paused-1")
        ActionChains(self.driver).send_keys(" ").perform()
        self.wait_replay(lambda s: not s[1] and s[2] >= 3, "the replay resumed, at the colour question")
        self.assert_same_screen(self.expected(2, 3, "paused-2"), "paused-2")
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        try:
            press_at(self.driver, *frame_point(self.driver, 160, 100), "touch")
            self.unchanged_while_paused(3, "paused-2")
            press_at(self.driver, *frame_point(self.driver, 160, 100), "touch")
        finally:
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        self.wait_replay(lambda s: not s[1] and s[2] >= 4, "the replay resumed by a tap")
        self.assert_same_screen(self.expected(3, 3, "paused-3"), "paused-3")

    def test_right_skips_and_the_players_keys_never_reach_the_game(self):
        # Half a minute before each key: only Right moves the replay on within the test's patience.
        _, link = recorded_link(self.site, paced(self.KEYS, 30), "skipped")
        self.open_link(link)
        for idle in range(2, len(self.KEYS) + 1):
            name = f"skipped-{idle - 1}"
            # Keys that the screen waiting there would take, had they reached the game.
            for key in ["q", Keys.ENTER, Keys.ARROW_DOWN, "2", "p"]:
                looks = self.state()[3]
                ActionChains(self.driver).send_keys(key).perform()
                seen = self.wait_replay(lambda s: s[3] > looks, "the replay to look at the player's key")
                self.assertEqual(seen[:3], [True, False, idle], f"a key of the player's moved the replay: {key!r}")
            self.assert_same_screen(self.expected(idle - 1, 30, name), name)
            ActionChains(self.driver).send_keys(Keys.ARROW_RIGHT).perform()
            self.wait_replay(lambda s: s[2] > idle or not s[0], "the next idle point after Right")
        # The last key was skipped to: the recording is used up and the game is the player's.
        self.wait_replay(lambda s: not s[0], "the end of the replay")
        wait_for(self.driver, lambda s: s[0] == 1, "the player's idle point")
        self.assert_same_screen(self.expected(len(self.KEYS), 30, "skipped-all"), "skipped-all")

    def test_esc_hands_the_game_over_and_what_is_played_after_is_recorded_with_it(self):
        original, link = recorded_link(self.site, paced(self.KEYS, 30), "handed")
        self.open_link(link)
        # To the board after the person's first move and the computer's reply.
        handed_at = len(CLICKS_VGA_ONE) + 1
        for idle in range(2, handed_at + 1):
            ActionChains(self.driver).send_keys(Keys.ARROW_RIGHT).perform()
            self.wait_replay(lambda s: s[2] > idle, f"idle point {idle + 1} after Right")
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
        self.wait_replay(lambda s: not s[0], "the replay handed over")
        wait_for(self.driver, lambda s: s[0] == 1, "the player's idle point")
        before = self.expected(handed_at, 30, "handed")
        self.assert_same_screen(before, "handed")
        # The player's move, which the computer answers on the clock carried on from the
        # recording's last reading: as the headless host's clock would have gone on.
        played = paced(self.KEYS[:handed_at], 30) + ["click 105 119", "Down"]
        type_tokens(self.driver, played[-2:])
        expected = headless_shot(played, "handed-played-on")
        self.assert_same_screen(expected, "handed-played-on")
        # Saved or shared, the recording holds the replayed part as it was, and what came after.
        path = self.save_recording(self.downloads())
        with open(path) as f:
            saved = f.read()
        replayed_part = original[:original.index("\nw: click 105 87") + 1]
        self.assertRegex(saved, r"\nw: click 105 119[^\n]*\npn", "the computer did not answer the player's move")
        # (Its first line names the program that wrote it.)
        self.assertTrue(saved.split("\n", 1)[1].startswith(replayed_part.split("\n", 1)[1]),
                        "the saved recording does not begin with the replayed calls")
        self.assert_same_screen(self.replay_headless(path, "handed-saved"), "handed-saved")
        shared = os.path.join(OUTPUT, "handed-shared.rec")
        with open(shared, "w") as f:
            f.write(self.recording_in(self.share()))
        self.assert_same_screen(self.replay_headless(shared, "handed-shared"), "handed-shared")


class KeptGames(RecordingPage):
    """The game in progress is kept in the browser's storage: a reload offers to continue it,
    landing at once on the screen that was waiting, or to start afresh; each tab keeps its own."""

    TAB_A = Recordings.COMPUTER_REPLIES
    TAB_B = CLICKS_VGA_ONE + ["click 105 87"]

    def kept_names(self):
        return self.driver.execute_script(
            "return Object.keys(localStorage).filter(k => k.startsWith('korvane-game:')).sort()")

    def reload_to_offer(self):
        self.driver.refresh()
        wait_script(self.driver, "return !document.getElementById('kept').hidden", bool, "the offer to continue")
        self.assertEqual(page_state(self.driver), [0, 0, 0], "the game started before the player chose")

    def choose(self, button):
        self.driver.find_element(By.ID, button).click()
        wait_for(self.driver, lambda s: s[0] == 1 and s[1] >= 1, "an idle point after choosing " + button)
        wait_script(self.driver, PRESENTED, presented, "a picture after choosing " + button)

    def continue_and_compare(self, tokens, name, before):
        self.reload_to_offer()
        self.choose("continue")
        self.assertEqual(page_picture(self.driver), before, f"{name}: the continued screen differs")
        self.assert_same_screen(headless_shot(tokens, name), name)

    def test_reload_continues_where_the_game_stood_or_starts_afresh(self):
        open_page(self.driver, self.site)
        self.assertEqual(self.kept_names(), [], "the title alone was kept")
        type_tokens(self.driver, self.TAB_A)
        before = page_picture(self.driver)
        self.continue_and_compare(self.TAB_A, "kept-continued", before)
        # The game is the player's again, and what is played now is kept too.
        type_tokens(self.driver, ["Down"])
        before = page_picture(self.driver)
        self.continue_and_compare(self.TAB_A + ["Down"], "kept-played-on", before)
        self.assertEqual(len(self.kept_names()), 1, self.kept_names())
        # Afresh: the title, and the kept game is gone, so a reload offers nothing.
        self.reload_to_offer()
        self.choose("afresh")
        self.assert_same_screen(headless_shot([], "kept-afresh"), "kept-afresh")
        self.assertEqual(self.kept_names(), [])
        open_page(self.driver, self.site, fresh=False)

    def test_a_finished_program_is_not_kept(self):
        open_page(self.driver, self.site)
        type_tokens(self.driver, self.TAB_A)
        self.assertEqual(len(self.kept_names()), 1)
        ActionChains(self.driver).send_keys("q").perform()
        self.assertEqual(wait_ended(self.driver), "0")
        self.assertEqual(self.kept_names(), [])
        open_page(self.driver, self.site, fresh=False)

    def offered(self):
        wait_script(self.driver, "return !document.getElementById('kept').hidden", bool, "the offer to continue")
        self.assertEqual(page_state(self.driver), [0, 0, 0], "the game started before the player chose")

    def kept_text(self):
        return self.driver.execute_script(
            "const k = Object.keys(localStorage).filter(k => k.startsWith('korvane-game:'));"
            "return k.length === 1 ? JSON.parse(localStorage.getItem(k[0])).text : k;")

    def test_a_reload_during_the_computers_turn_keeps_the_key_that_began_it(self):
        open_page(self.driver, self.site)
        type_tokens(self.driver, self.TAB_A[:-1])
        # The tab ends while the computer answers the last move (a crash, a reload): nothing
        # is kept after the first keeping that holds the move.
        self.driver.execute_script(
            "const call = 'w: ' + arguments[0], keep = Module.keep;"
            "window.frozen = false;"
            "Module.keep = function (text) {"
            "  keep(text);"
            "  const lines = text.split('\\n');"
            "  if (lines.length > 2 && lines[lines.length - 3].startsWith(call)) {"
            "    window.frozen = true;"
            "    Module.keep = function () {};"
            "  }"
            "};", self.TAB_A[-1])
        type_tokens(self.driver, self.TAB_A[-1:])
        self.assertTrue(self.driver.execute_script("return window.frozen"),
                        "the move was kept only once the computer had answered it")
        self.assertRegex(self.kept_text(), r"\nw: click 25 23( @\S+)?\nend \d+ [0-9a-f]{8}\n$")
        # Continued, the computer answers the move as the headless host's run of the same keys did.
        self.reload_to_offer()
        self.choose("continue")
        self.assert_same_screen(headless_shot(self.TAB_A, "kept-computer-turn"), "kept-computer-turn")

    def new_tab(self):
        self.driver.switch_to.new_window("tab")
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": INPUT_WATCH})
        set_viewport(self.driver, 1280, 1000)

    def close_other_tabs(self, first):
        for handle in self.driver.window_handles:
            if handle != first:
                self.driver.switch_to.window(handle)
                self.driver.close()
        self.driver.switch_to.window(first)

    def test_a_reopened_tab_takes_over_the_game_of_a_closed_one(self):
        first = self.driver.current_window_handle
        open_page(self.driver, self.site)
        try:
            self.new_tab()
            open_page(self.driver, self.site, fresh=False)
            type_tokens(self.driver, self.TAB_B)
            picture = page_picture(self.driver)
            [name] = self.kept_names()
            self.driver.close()
            self.driver.switch_to.window(first)
            wait_until(lambda: self.driver.execute_async_script(
                "const done = arguments[0]; navigator.locks.query().then(s => done(s.held.map(l => l.name)));"),
                lambda held: name not in held, "the closed tab's lock let go")
            # A tab opened afresh has no game of its own: it offers the closed tab's.
            self.new_tab()
            self.driver.get(self.site.origin + "/?clock=" + CLOCK)
            self.offered()
            self.choose("continue")
            self.assertEqual(page_picture(self.driver), picture, "the reopened game's screen differs")
            self.assert_same_screen(headless_shot(self.TAB_B, "kept-reopened"), "kept-reopened")
            # The game is this tab's now: another tab opened beside it starts at the title.
            self.new_tab()
            open_page(self.driver, self.site, fresh=False)
            self.assertFalse(self.driver.find_element(By.ID, "kept").is_displayed())
            self.assertEqual(self.kept_names(), [name])
        finally:
            self.close_other_tabs(first)

    def test_games_of_other_tabs_go_after_30_days_and_beyond_the_8_saved_last(self):
        put = ("const [entries, text] = arguments;"
               "for (const [name, hoursAgo] of entries)"
               "  localStorage.setItem('korvane-game:' + name,"
               "                       JSON.stringify({at: Date.now() - hoursAgo * 3600000, text: text}));")
        open_page(self.driver, self.site)
        day = 24
        self.driver.execute_script(put, [["old", 31 * day], ["month", 29 * day]], "korvane-recording 1 korvane 1\n")
        self.driver.execute_script("localStorage.setItem('korvane-game:damaged', '{not json')")
        self.reload_to_offer()
        self.assertEqual(self.kept_names(), ["korvane-game:month"], "by age")
        self.choose("afresh")
        self.assertEqual(self.kept_names(), [], "the game started afresh is still kept")
        self.driver.execute_script(put, [[f"hours-{i}", i] for i in range(1, 10)], "korvane-recording 1 korvane 1\n")
        self.reload_to_offer()
        self.assertEqual(self.kept_names(), sorted(f"korvane-game:hours-{i}" for i in range(1, 9)), "by count")
        self.choose("afresh")
        open_page(self.driver, self.site)

    def test_two_tabs_keep_their_own_games(self):
        first = self.driver.current_window_handle
        open_page(self.driver, self.site)
        type_tokens(self.driver, self.TAB_A)
        picture_a = page_picture(self.driver)
        self.driver.switch_to.new_window("window")
        try:
            self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": INPUT_WATCH})
            set_viewport(self.driver, 1280, 1000)
            # The first tab's game is its own: the second starts at the title.
            open_page(self.driver, self.site, fresh=False)
            type_tokens(self.driver, self.TAB_B)
            picture_b = page_picture(self.driver)
            self.assertEqual(len(self.kept_names()), 2, self.kept_names())
            self.continue_and_compare(self.TAB_B, "kept-tab-b", picture_b)
            self.driver.switch_to.window(first)
            self.continue_and_compare(self.TAB_A, "kept-tab-a", picture_a)
        finally:
            self.close_other_tabs(first)

    def test_a_duplicated_tab_keeps_a_game_of_its_own(self):
        # A duplicated tab carries the first tab's id; the first has nothing kept yet (the title),
        # so nothing is offered and the second starts at once, and learns from the lock that the
        # id is taken.
        first = self.driver.current_window_handle
        open_page(self.driver, self.site)
        tab_id = self.driver.execute_script("return sessionStorage.getItem('korvane-tab')")
        self.assertTrue(tab_id)
        self.driver.switch_to.new_window("window")
        try:
            carried = f"if (!sessionStorage.getItem('korvane-tab')) sessionStorage.setItem('korvane-tab', '{tab_id}');"
            self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": carried + INPUT_WATCH})
            set_viewport(self.driver, 1280, 1000)
            open_page(self.driver, self.site, fresh=False)
            type_tokens(self.driver, self.TAB_B)
            picture_b = page_picture(self.driver)
            self.assertNotEqual(self.driver.execute_script("return sessionStorage.getItem('korvane-tab')"), tab_id,
                                "the duplicated tab kept the first tab's id")
            self.driver.switch_to.window(first)
            type_tokens(self.driver, self.TAB_A)
            picture_a = page_picture(self.driver)
            self.assertEqual(len(self.kept_names()), 2, self.kept_names())
            self.continue_and_compare(self.TAB_A, "duplicated-tab-a", picture_a)
            self.driver.switch_to.window([h for h in self.driver.window_handles if h != first][0])
            self.continue_and_compare(self.TAB_B, "duplicated-tab-b", picture_b)
        finally:
            self.close_other_tabs(first)

    def test_a_game_played_on_from_a_link_is_kept_beside_the_tabs_own(self):
        first = self.driver.current_window_handle
        open_page(self.driver, self.site)
        type_tokens(self.driver, self.TAB_A)
        link = self.share()
        # This tab's own game, before the link is opened in it.
        self.reload_to_offer()
        self.choose("afresh")
        type_tokens(self.driver, self.TAB_B)
        own = page_picture(self.driver)
        self.driver.get("about:blank")
        self.driver.get(link)
        wait_script(self.driver, "return window.Module && Module.replaying === false && Module.waiting === 1",
                    lambda done: done, "the replay's end at an idle point")
        # Watched only, the shared game is the link's: nothing more is kept, the link stays.
        self.assertEqual(len(self.kept_names()), 1, self.kept_names())
        self.assertTrue(self.driver.execute_script("return location.hash.startsWith('#replay=')"))
        # Played on, it is the player's: kept beside the tab's own, the address the page's.
        type_tokens(self.driver, ["Down"])
        wait_script(self.driver, "return location.hash", lambda h: h == "", "the link gone from the address")
        self.assertEqual(len(self.kept_names()), 2, self.kept_names())
        self.continue_and_compare(self.TAB_A + ["Down"], "link-played-on-kept", page_picture(self.driver))
        try:
            # The tab's own game was set aside, not lost: a new tab offers it.
            self.new_tab()
            self.driver.get(self.site.origin + "/?clock=" + CLOCK)
            self.offered()
            self.choose("continue")
            self.assertEqual(page_picture(self.driver), own, "the tab's own game differs")
        finally:
            self.close_other_tabs(first)


class Offline(unittest.TestCase):

    def test_second_load_without_a_network(self):
        site = Site()
        driver = start_browser()
        try:
            set_viewport(driver, 1280, 1000)
            open_page(driver, site)
            driver.execute_async_script(
                "const done = arguments[0]; navigator.serviceWorker.ready.then(() => done(true));")
            # The worker has kept the files once it is active; a page loaded after it has claimed
            # its pages is served by it; then the server goes away.
            def controlled():
                if driver.execute_script("return !!navigator.serviceWorker.controller"):
                    return True
                driver.refresh()
                return False

            wait_until(controlled, bool, "a page that the service worker controls")
            site.stop()
            site = None
            driver.get(driver.current_url.split("?")[0] + "?clock=" + CLOCK)
            wait_for(driver, lambda s: s[0] == 1 and s[1] >= 1, "the title's pause, offline")
            type_tokens(driver, ["Space"])
            self.assertEqual(driver.execute_script("return Module.frame.width"), 640)
        finally:
            driver.quit()
            if site:
                site.stop()


class OtherPlaces(unittest.TestCase):

    def test_from_a_sub_folder(self):
        site = Site("games/korvane")
        driver = start_browser()
        try:
            set_viewport(driver, 1280, 1000)
            open_page(driver, site)
            type_tokens(driver, ["Space"])
            self.assertEqual(driver.execute_script("return Module.frame.width"), 640)
            served = {p.split("?")[0] for p in site.server.requests}
            self.assertTrue(all(p.startswith("/games/korvane/") for p in served), served)
        finally:
            driver.quit()
            site.stop()


class PageMessages(unittest.TestCase):

    def test_a_malformed_clock_is_said_and_the_game_does_not_start(self):
        site = Site()
        driver = start_browser()
        try:
            driver.get(site.origin + "/?clock=25:00:00")
            message = driver.find_element(By.ID, "message")
            wait_until(message.is_displayed, bool, "the page's message shown")
            self.assertEqual(driver.find_element(By.ID, "message-text").text.strip(),
                             'The clock parameter "25:00:00" is not HH:MM:SS or HH:MM:SS.hh.')
            self.assertEqual(page_state(driver)[1], 0, "the game started anyway")
        finally:
            driver.quit()
            site.stop()

    def test_without_webassembly_one_plain_sentence(self):
        site = Site()
        driver = start_browser()
        try:
            # A browser without WebAssembly, as far as the page can tell.
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": "delete window.WebAssembly;"})
            driver.get(site.origin + "/")
            message = driver.find_element(By.ID, "message")
            self.assertTrue(message.is_displayed())
            self.assertEqual(message.text.strip(), "Korvane needs WebAssembly, which this browser does not have.")
            errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
            self.assertEqual(errors, [], "the page's script failed on the way")
        finally:
            driver.quit()
            site.stop()


def emulate(driver, width, height, ratio, touch):
    """A screen of width x height CSS pixels at the device pixel ratio; a phone's, with touch."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})


def page_shot(driver):
    """The page photographed in device pixels: (channels, rows)."""
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png", "optimizeForSpeed": True})
    _, _, channels, rows, _ = decode_png_rows(base64.b64decode(shot["data"]))
    return channels, rows


def mixing(source, target):
    """The output pixels of an axis that the window's sharp scaling mixes from two source
    pixels: enlarged by the smallest whole factor k at least as large, output pixel j covers
    enlarged pixels [j E / T, (j + 1) E / T), and mixes where that span crosses a multiple of k."""
    k = max(1, -(-target // source))
    enlarged = source * k
    mixed = set()
    for j in range(target):
        first, last = j * enlarged // target, ((j + 1) * enlarged - 1) // target
        if first // k != last // k:
            mixed.add(j)
    return mixed


def unmixed_pixels_that_differ(driver, expected_path):
    """Every device pixel of the picture that the window's scaling shows unmixed, compared with
    its screen pixel in the headless screenshot: the count that differ, of how many, and the
    first few (device x, y, page colour, expected). A browser that resamples the canvas blurs
    these too."""
    channels, rows = page_shot(driver)
    info = driver.execute_script(
        "const r = Module.canvas.getBoundingClientRect();"
        "return {left: r.left, top: r.top, width: Module.canvas.width, height: Module.canvas.height,"
        " ratio: devicePixelRatio, frame: Module.frame, area: Module.area, fit: Module.pictureFit,"
        " cursor: Module.cursor};")
    ax, ay, aw, ah = picture_area(info)
    left, top = round(info["left"] * info["ratio"]) + ax, round(info["top"] * info["ratio"]) + ay
    cursor = info["cursor"]
    _, _, expected, palette = decode_png(read_file(expected_path))
    fw, fh = len(expected[0]), len(expected)
    mixed_x, mixed_y = mixing(fw, aw), mixing(fh, ah)
    wrong, total, first = 0, 0, []
    for j in range(ah):
        if j in mixed_y:
            continue
        row = rows[top + j]
        source_y = j * fh // ah
        source_row = expected[source_y]
        for i in range(aw):
            if i in mixed_x:
                continue
            source_x = i * fw // aw
            if cursor and cursor["x"] <= source_x < cursor["x"] + cursor["width"] and \
                    cursor["y"] <= source_y < cursor["y"] + cursor["height"]:
                continue
            total += 1
            at = channels * (left + i)
            if tuple(row[at:at + 3]) != palette[source_row[source_x]]:
                wrong += 1
                if len(first) < 5:
                    first.append((left + i, top + j, tuple(row[at:at + 3]), palette[source_row[source_x]]))
    return wrong, total, first


class SharpPictures(unittest.TestCase):
    """The picture in whole device pixels on phones, tablets and desktops at their ratios, as
    sharp as the window's: no device pixel mixed but where the window's scaling mixes one."""

    screens = [
        # (width, height, ratio, touch)
        (390, 844, 3, True), (375, 667, 2, True), (810, 1080, 2, True), (844, 390, 3, True),
        (1366, 768, 1, False), (800, 600, 1, False), (820, 1180, 2, True), (1280, 1000, 1.5, False),
    ]

    def test_title_and_board_on_every_screen(self):
        site, driver = Site(), start_browser()
        try:
            for width, height, ratio, touch in self.screens:
                emulate(driver, width, height, ratio, touch)
                for name, tokens in [("title", []), ("fresh-vga", SETUP_VGA_TWO)]:
                    with self.subTest(f"{name} at {width}x{height}@{ratio}"):
                        open_page(driver, site)
                        type_tokens(driver, tokens)
                        box = driver.execute_script(
                            "const r = Module.canvas.getBoundingClientRect();"
                            "return [r.width * devicePixelRatio, r.height * devicePixelRatio,"
                            " Module.canvas.width, Module.canvas.height]")
                        self.assertAlmostEqual(box[0], box[2], delta=0.05, msg=f"canvas box and size: {box}")
                        self.assertAlmostEqual(box[1], box[3], delta=0.05, msg=f"canvas box and size: {box}")
                        shot = headless_shot(tokens, f"sharp-{name}-{width}x{height}")
                        wrong, total, first = unmixed_pixels_that_differ(driver, shot)
                        self.assertGreater(total, 0)
                        self.assertEqual(wrong, 0, f"{wrong} of {total} unmixed device pixels differ, first {first}")
        finally:
            driver.quit()
            site.stop()

    def test_exact_pixels_chosen_and_remembered(self):
        site, driver = Site(), start_browser()
        try:
            emulate(driver, 1366, 768, 1, False)
            open_page(driver, site)
            Select(driver.find_element(By.ID, "picture")).select_by_value("exact")
            # 1366 x 768 holds the text mode's 640 x 400 at 2 x 1 and 320 x 200 at 3 x 3... square
            # pixels: whole device pixels each, bars around, no pixel mixed.
            wait_script(driver, "return Module.area && Module.area.height % 400 === 0 && Module.pictureFit",
                        lambda fit: fit == "exact", "the exact picture put (the fit)")
            for name, tokens in [("title", []), ("fresh-ega", SETUP_EGA_TWO)]:
                with self.subTest(name):
                    open_page(driver, site, fresh=False)
                    self.assertEqual(driver.execute_script("return document.getElementById('picture').value"),
                                     "exact", "the choice is remembered")
                    type_tokens(driver, tokens)
                    area = driver.execute_script("return Module.area")
                    frame = driver.execute_script("return Module.frame")
                    self.assertEqual(area["width"] // frame["width"], area["height"] // frame["height"])
                    shot = headless_shot(tokens, f"exact-{name}")
                    self.assertEqual((mixing(frame["width"], area["width"]), mixing(frame["height"], area["height"])),
                                     (set(), set()), "exact pixels mix none")
                    wrong, total, first = unmixed_pixels_that_differ(driver, shot)
                    self.assertEqual(wrong, 0, f"{wrong} of {total} device pixels differ, first {first}")
            Select(driver.find_element(By.ID, "picture")).select_by_value("sharp")
            wait_script(driver, "return [Module.area, Module.canvas.width, Module.canvas.height]",
                        lambda a: (a[0]["x"], a[0]["y"], a[0]["width"], a[0]["height"]) == letterbox(a[1], a[2]),
                        "the sharp picture again (its place, the canvas's size)")
            # Chosen with the pointer, the list gives the arrows back to the game.
            type_tokens(driver, ["Down"])
            self.assertEqual(driver.execute_script("return document.getElementById('picture').value"), "sharp")
        finally:
            driver.quit()
            site.stop()

    def test_cursor_on_its_device_pixels_at_every_ratio(self):
        """The colour prompt's typing cursor, steady under reduced motion, covers exactly the
        device pixels the program asks for, no row more or less."""
        site, driver = Site(), start_browser()
        try:
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                   {"features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
            for ratio in [1, 1.5, 1.75, 2, 3]:
                with self.subTest(ratio=ratio):
                    emulate(driver, 820, 1180, ratio, False)
                    open_page(driver, site)
                    type_tokens(driver, ["Space", '"2"', '"9"'])
                    channels, rows = page_shot(driver)
                    left, top, asked = driver.execute_script(
                        "const r = Module.canvas.getBoundingClientRect();"
                        "return [Math.round(r.left * devicePixelRatio), Math.round(r.top * devicePixelRatio),"
                        " Module.cursorPlace]")
                    x, y, width, height = asked
                    x, y = x + left, y + top

                    def colours(ys, xs):
                        return {tuple(rows[v][channels * u:channels * u + 3]) for v in ys for u in xs}

                    inside = colours(range(y, y + height), range(x, x + width))
                    self.assertEqual(len(inside), 1, f"the cursor's device pixels {asked}: {inside}")
                    self.assertNotEqual(inside, {(0, 0, 0)}, "the cursor is shown, steadily")
                    shown = next(iter(inside))
                    for what, ys, xs in [("above", [y - 1], range(x, x + width)),
                                         ("below", [y + height], range(x, x + width)),
                                         ("left of", range(y, y + height), [x - 1]),
                                         ("right of", range(y, y + height), [x + width])]:
                        self.assertNotIn(shown, colours(ys, xs), f"the cursor reaches {what} its place {asked}")
        finally:
            driver.quit()
            site.stop()


class Touch(unittest.TestCase):
    """Phones: the keys the screen asks for, large enough for a finger, Esc and Q at a second
    tap; taps that forgive; the picture as large as fits beside or under the keys."""

    def setUp(self):
        self.site, self.driver = Site(), start_browser()

    def tearDown(self):
        self.driver.quit()
        self.site.stop()

    def tap_keys(self, keys):
        """Taps each touch key at the idle point that waits for it: no keyboard, which would
        hide the touch keys."""
        for key in keys:
            before = page_state(self.driver)[1]
            tap_touch_key(self.driver, key)
            wait_idle_after(self.driver, before)

    def test_keys_for_each_screen_at_a_finger_size(self):
        driver = self.driver
        emulate(driver, 390, 844, 3, True)
        open_page(driver, self.site)
        digits = list("1234567890")
        board = ["Escape", "q", "p", "ArrowLeft", "ArrowUp", "ArrowDown", "ArrowRight", "Enter"]
        steps = [
            ([], [" "]),
            ([" "], ["1", "2"]),
            (["2"], digits + ["Backspace", "Enter"]),  # Esc does nothing at a number prompt
            (["9", "Enter", "1", "2", "Enter"], ["1", "2"]),
            (["2"], board),
        ]
        done = []
        for taps, expected in steps:
            with self.subTest(after=done + taps):
                done += taps
                self.tap_keys(taps)
                keys = wait_until(lambda: shown_touch_keys(driver), lambda k: k == expected,
                                  f"the touch keys {expected}")
                for key in keys:
                    box = touch_key_box(driver, key)
                    self.assertGreaterEqual(min(box[2], box[3]), 44, f"{key!r} is {box[2]} x {box[3]}")
        # On the board, Esc and Q are at the other end from Enter, and a tap on them asks for another.
        esc, enter = touch_key_box(driver, "Escape"), touch_key_box(driver, "Enter")
        self.assertGreater(abs(esc[0] - enter[0]) + abs(esc[1] - enter[1]), 150, f"Esc {esc}, Enter {enter}")
        tap_touch_key(driver, "q")
        wait_script(driver, "return document.querySelector('#touch-keys [data-key=q]').textContent",
                    lambda t: t.startswith("Tap again"), "Q asking for a second tap")
        self.assertEqual(page_state(driver)[0], 1, "Q's first tap quit")
        # Another key between the taps is no second tap; the arrows move the box, Enter places.
        self.tap_keys(["ArrowRight"])
        self.assertEqual(driver.execute_script("return document.querySelector('#touch-keys [data-key=q]').textContent"),
                         "Q", "Q still waits for its second tap")
        self.tap_keys(["Enter"])
        tokens = SETUP_VGA_TWO + ["Right", "Enter"]
        PageTestCase.assert_same_screen(self, headless_shot(tokens, "touch-board-keys"), "touch-board-keys",
                                        page_picture(driver))
        tap_touch_key(driver, "q")
        tap_touch_key(driver, "q")
        self.assertEqual(wait_ended(driver), "0")
        # The end page: Enter is "Play again", and nothing else shows.
        wait_until(lambda: shown_touch_keys(driver), lambda k: k == ["Enter"], "Enter alone on the end page")
        tap_touch_key(driver, "Enter")
        wait_for(driver, lambda s: s[0] == 1 and s[1] >= 1, "the title again")
        self.assertFalse(driver.find_element(By.ID, "message").is_displayed())

    def test_a_swipe_or_a_pinch_is_no_press(self):
        driver = self.driver
        emulate(driver, 390, 844, 3, True)
        open_page(driver, self.site)
        type_tokens(driver, CLICKS_VGA_TWO, "touch")
        cell = frame_point(driver, 145, 87)  # a capture, two cells right of the cursor box
        far = (cell[0] + 40, cell[1])
        idle = page_state(driver)[1]
        touches = [
            # A swipe from the cell; a second finger down before the first comes up; a press held
            # and dragged back to where it started (a drift beyond the slop is no tap).
            [("touchStart", [cell]), ("touchMove", [far]), ("touchEnd", [])],
            [("touchStart", [cell]), ("touchStart", [cell, far]), ("touchEnd", [])],
            [("touchStart", [cell]), ("touchMove", [far]), ("touchMove", [cell]), ("touchEnd", [])],
        ]
        for events in touches:
            for kind, points in events:
                driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                    "type": kind, "touchPoints": [{"x": x, "y": y, "id": n} for n, (x, y) in enumerate(points)]})
        # A tap after them is taken: had any of them pressed, the tap would come at a later wait.
        type_tokens(driver, ["click 105 119"], "touch")
        self.assertEqual(page_state(driver)[1], idle + 1, "a swipe or a pinch pressed")
        tokens = CLICKS_VGA_TWO + ["click 105 119"]
        PageTestCase.assert_same_screen(self, headless_shot(tokens, "after-swipes"), "after-swipes",
                                        page_picture(driver))

    def test_the_picture_fills_what_the_keys_leave(self):
        driver = self.driver
        for width, height, ratio in [(844, 390, 3), (390, 844, 3), (667, 375, 2)]:
            with self.subTest(f"{width}x{height}"):
                emulate(driver, width, height, ratio, True)
                open_page(driver, self.site)
                type_tokens(driver, CLICKS_VGA_TWO, "touch")
                geometry = driver.execute_script(
                    "const c = Module.canvas.getBoundingClientRect(), a = Module.area, r = devicePixelRatio;"
                    "const s = document.getElementById('stage').getBoundingClientRect();"
                    "const k = document.getElementById('touch-keys').getBoundingClientRect();"
                    "const b = document.getElementById('bar').getBoundingClientRect();"
                    "return {picture: [c.left + a.x / r, c.top + a.y / r, a.width / r, a.height / r],"
                    " keys: [k.left, k.top, k.width, k.height], bar: [b.left, b.top, b.width, b.height],"
                    " stage: [s.width, s.height]}")
                px, py, pw, ph = geometry["picture"]
                kx, ky, kw, kh = geometry["keys"]
                landscape = width > height
                if landscape:
                    self.assertTrue(px >= kx + kw - 0.5 or px + pw <= kx + 0.5, f"the keys beside the picture: {geometry}")
                    # As large as the room beside the keys allows, one way or the other.
                    sw, sh = geometry["stage"]
                    self.assertGreaterEqual(max(pw / sw, ph / sh), 0.99, geometry)
                    self.assertGreaterEqual(sw, width - kw - 1, geometry)
                else:
                    self.assertLessEqual(py + ph, ky + 0.5, f"the keys under the picture: {geometry}")
                    self.assertAlmostEqual(pw, width, delta=1, msg=f"the picture as wide as the screen: {geometry}")
                    self.assertLess(ky - (py + ph), 60, f"room left empty between picture and keys: {geometry}")


    def test_nothing_in_the_notch_or_under_the_home_bar(self):
        driver = self.driver
        for width, height, insets in [(390, 844, {"top": 47, "bottom": 34, "left": 0, "right": 0}),
                                      (844, 390, {"top": 0, "bottom": 21, "left": 47, "right": 47})]:
            with self.subTest(f"{width}x{height}"):
                emulate(driver, width, height, 3, True)
                driver.execute_cdp_cmd("Emulation.setSafeAreaInsetsOverride", {"insets": insets})
                open_page(driver, self.site)
                boxes = driver.execute_script(
                    "const c = Module.canvas.getBoundingClientRect(), a = Module.area, r = devicePixelRatio;"
                    "const shown = Array.from(document.querySelectorAll('#touch-keys button, #bar button, #bar select'))"
                    ".filter(e => e.offsetParent !== null).map(e => e.getBoundingClientRect());"
                    "return [[c.left + a.x / r, c.top + a.y / r, a.width / r, a.height / r]]"
                    ".concat(shown.map(b => [b.left, b.top, b.width, b.height]));")
                for x, y, w, h in boxes:
                    self.assertGreaterEqual(x, insets["left"] - 0.5, boxes)
                    self.assertGreaterEqual(y, insets["top"] - 0.5, boxes)
                    self.assertLessEqual(x + w, width - insets["right"] + 0.5, boxes)
                    self.assertLessEqual(y + h, height - insets["bottom"] + 0.5, boxes)


class KeyboardAndReaders(PageTestCase):
    """The page's controls by Tab, the screen's text for screen readers, a steady cursor for
    readers who ask for less motion, and the picture's size under zoom."""

    def test_tab_reaches_the_controls_in_order_and_the_game_keeps_its_keys(self):
        driver = self.driver
        open_page(driver, self.site)
        type_tokens(driver, SETUP_VGA_TWO)
        order = []
        for _ in range(6):
            ActionChains(driver).send_keys(Keys.TAB).perform()
            order.append(driver.execute_script("return document.activeElement.id"))
        self.assertEqual(order, ["screen", "share", "save-recording", "picture", "fullscreen", "screenshot"])
        # Shift+Tab comes back; Enter presses the focused button rather than placing a disc.
        ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertEqual(driver.execute_script("return document.activeElement.id"), "fullscreen")
        idle = page_state(driver)[1]
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        wait_script(driver, "return !!document.fullscreenElement", bool, "fullscreen by Enter on its button")
        self.assertEqual(driver.execute_script("return document.activeElement.id"), "fullscreen")
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        wait_script(driver, "return !document.fullscreenElement", bool, "out of fullscreen by Enter")
        self.assertEqual(page_state(driver)[1], idle, "Enter on a button reached the game")
        # The game's other keys still reach it with the focus on a button; back on the screen,
        # by Shift+Tab, Enter is the game's again.
        type_tokens(driver, ["Right", "Right"])
        self.assertEqual(driver.execute_script("return document.activeElement.id"), "fullscreen")
        for _ in range(4):
            ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertEqual(driver.execute_script("return document.activeElement.id"), "screen")
        type_tokens(driver, ["Enter"])
        tokens = SETUP_VGA_TWO + ["Right", "Right", "Enter"]
        self.assert_same_screen(headless_shot(tokens, "keys-beside-focus"), "keys-beside-focus")

    def test_share_and_save_recording_keep_the_keyboards_place(self):
        driver = self.driver
        folder = os.path.join(driver.folder, "downloads")
        os.mkdir(folder)
        driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
        open_page(driver, self.site)
        type_tokens(driver, SETUP_VGA_TWO)
        focused = "return document.activeElement.id"
        for _ in range(2):
            ActionChains(driver).send_keys(Keys.TAB).perform()
        self.assertEqual(driver.execute_script(focused), "share")
        # (the button, the key that presses it, what shows it was pressed, the next stop of Tab)
        for button, key, pressed, after in [
                ("share", Keys.ENTER, lambda: driver.execute_script("return Module.shareLink"), "save-recording"),
                ("save-recording", " ", lambda: [n for n in os.listdir(folder) if n.endswith(".rec")], "picture")]:
            idle = page_state(driver)[1]
            driver.execute_script("Module.shareLink = null")
            ActionChains(driver).send_keys(key).perform()
            wait_until(pressed, bool, f"{button} pressed from the keyboard")
            self.assertEqual(driver.execute_script(focused), button, f"{button} dropped the focus")
            self.assertEqual(page_state(driver)[1], idle, f"the key on {button} reached the game")
            ActionChains(driver).send_keys(Keys.TAB).perform()
            self.assertEqual(driver.execute_script(focused), after, f"the Tab order after {button}")
        # A click with the pointer gives the keys back to the game, as before.
        driver.find_element(By.ID, "share").click()
        self.assertIn(driver.execute_script(focused), ["", "screen"], "a click left the focus on Share")
        type_tokens(driver, ["Right"])
        self.assert_same_screen(headless_shot(SETUP_VGA_TWO + ["Right"], "after-share"), "after-share")

    def screen_text(self):
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#screen-text p'), p => p.textContent)")

    def test_what_the_screen_says_is_in_a_polite_live_region(self):
        driver = self.driver
        open_page(driver, self.site)
        tree = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        region = [n for n in tree if any(p["name"] == "live" and p["value"]["value"] == "polite"
                                         for p in n.get("properties", []))]
        self.assertTrue(region, "no polite live region in the accessibility tree")
        wait_until(self.screen_text, lambda t: any("Press any key to continue" in r for r in t), "the title's prompt")
        self.assertFalse(any("▒" in r for r in self.screen_text()), "the logo's shades are read out")
        # A refusal, the board's messages and the final count, as printed.
        cases = [
            (["Space", '"2"', '"abc"', "Enter"], "Redo from start"),
            (SETUP_VGA_TWO + ["Right", "Enter"], "OCCUPIED!"),
            (SETUP_VGA_TWO + ["Up", "Up", "Enter"], "ILLEGAL|MOVE!"),  # two rows on the screen
            (FINAL_COUNT, "ANOTHER GAME [Y/N]"),
        ]
        for tokens, said in cases:
            with self.subTest(said):
                open_page(driver, self.site)
                self.driver.execute_script(
                    "window.said = []; new MutationObserver(() => said.push(document.getElementById('screen-text')"
                    ".textContent)).observe(document.getElementById('screen-text'),"
                    " {subtree: true, childList: true, characterData: true});")
                type_tokens(driver, tokens)
                wait_script(driver, "return said.join('|')", lambda t: all(w in t for w in said.split("|")),
                            f"{said!r} said")
        # The final count, its figures and the winner, as the screen prints them.
        text = " ".join(self.screen_text())
        self.assertIn("SCORE", text)
        self.assertRegex(text, r"\d")
        self.assertRegex(text, r"BLUE WINS!|RED WINS!|IT'S A TIE")

    def test_reduced_motion_gives_a_steady_cursor(self):
        driver = self.driver
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                               {"features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
        try:
            open_page(driver, self.site)
            driver.execute_script(OBSERVE_CURSOR)
            type_tokens(driver, ["Space", '"2"'])
            start = driver.execute_script("return performance.now()")
            # Two seconds are what is tested: a blinking cursor changes nine times in them.
            time.sleep(2)
            changes = driver.execute_script("return cursorLog.filter(e => e[0] > arguments[0])", start)
            self.assertEqual(changes, [], "the cursor changed")
            self.assertIsNotNone(driver.execute_script("return Module.cursor"))
            # Asked for motion again, it blinks; asked for less once more, it stays, shown.
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                   {"features": [{"name": "prefers-reduced-motion", "value": "no-preference"}]})
            wait_script(driver, f"return cursorLog.filter(e => e[0] > {start}).length", lambda n: n >= 3,
                        "the cursor blinking again (changes seen)")
            # Asked while the blink has it hidden: a steady cursor is then a shown one.
            wait_script(driver, "return cursorLog[cursorLog.length - 1][1]", lambda on: not on, "a blink's hidden half")
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                   {"features": [{"name": "prefers-reduced-motion", "value": "reduce"}]})
            wait_script(driver, "return cursorLog[cursorLog.length - 1][1]", bool, "the cursor shown, steadily")
            settled = driver.execute_script("return [cursorLog.length, performance.now()]")
            time.sleep(1)  # a second is what is tested: nothing changes in it
            self.assertEqual(driver.execute_script("return cursorLog.length"), settled[0], "the cursor still blinks")
        finally:
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

    def test_the_picture_keeps_its_size_under_zoom(self):
        driver = self.driver
        heights = {}
        try:
            for zoom in [1, 2, 3]:
                # A browser's zoom is this: fewer CSS pixels, each more device pixels.
                set_viewport(driver, round(1280 / zoom), round(1000 / zoom), zoom)
                open_page(driver, self.site)
                heights[zoom] = driver.execute_script("return Module.area.height")
            for zoom in [2, 3]:
                self.assertGreaterEqual(heights[zoom], 0.9 * heights[1], f"picture heights by zoom: {heights}")
        finally:
            set_viewport(driver, 1280, 1000)


class EndPage(PageTestCase):

    def test_says_what_the_program_printed_last(self):
        driver = self.driver
        for tokens, last, status in [(["Space", '"2"', '"9"', "Ctrl+C"], "*Break*", "130"), (SETUP_VGA_TWO + ["Q"], None, "0")]:
            with self.subTest(last or "cleared"):
                open_page(driver, self.site)
                type_tokens(driver, tokens[:-1])
                if tokens[-1] == "Ctrl+C":
                    ActionChains(driver).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
                else:
                    ActionChains(driver).send_keys("q").perform()
                self.assertEqual(wait_ended(driver), status)
                shown = driver.find_element(By.ID, "last-text")
                if last:
                    self.assertEqual(shown.text, last)
                else:
                    self.assertFalse(shown.is_displayed())
                self.assertIn("The game has ended.", driver.find_element(By.ID, "message").text)
                # Nothing to photograph there: the button is not offered.
                self.assertFalse(driver.find_element(By.ID, "screenshot").is_displayed())
        driver.find_element(By.ID, "again").click()
        wait_for(driver, lambda s: s[0] == 1, "the title again")
        self.assertTrue(driver.find_element(By.ID, "screenshot").is_displayed())
        self.assert_same_screen(headless_shot([], "title-after-again"), "title-after-again")


class ClockParameter(unittest.TestCase):

    def test_a_refused_value_is_quoted_as_it_stands_and_the_game_plays_without_it(self):
        site, driver = Site(), start_browser()
        long_value = "1" * 100000
        cases = [
            ("25%3A00%3A00", '"25:00:00"'),
            ("12:00:00%00", '"12:00:00\\x00"'),
            ("12:00:%C3%A9", '"12:00:\\xE9"'),
            ("%E2%82%AC%22%5C", '"\\u{20AC}\\"\\\\"'),
            (long_value, '"' + "1" * 40 + "\u2026 (100000 characters)\""),
        ]
        try:
            for value, quoted in cases:
                with self.subTest(value[:20]):
                    driver.get(site.origin + "/?clock=" + value)
                    text = wait_until(lambda: driver.find_element(By.ID, "message-text").text, bool, "the message")
                    self.assertEqual(text, f"The clock parameter {quoted} is not HH:MM:SS or HH:MM:SS.hh.")
                    self.assertEqual(page_state(driver)[1], 0, "the game started anyway")
            button = driver.find_element(By.ID, "without-clock")
            self.assertTrue(button.is_displayed())
            button.click()
            wait_for(driver, lambda s: s[0] == 1 and s[1] >= 1, "the title without the clock")
            self.assertNotIn("clock=", driver.current_url)
        finally:
            driver.quit()
            site.stop()


# --- Running the tests, each in a process of its own -----------------------------------------


def test_modules():
    """This file's tests and those of the other *_tests.py files beside it, which the same
    runner runs: their classes are named apart."""
    here = os.path.dirname(os.path.abspath(__file__))
    others = sorted(n[:-3] for n in os.listdir(here) if n.endswith("_tests.py") and n != "browser_tests.py")
    return [sys.modules[__name__]] + [importlib.import_module(n) for n in others]


def test_names(patterns):
    """The tests' names (Class.test), those that the patterns (Class or Class.test) name."""
    names = []
    suites = [unittest.defaultTestLoader.loadTestsFromModule(m) for m in test_modules()]
    while suites:
        for item in suites.pop(0):
            if isinstance(item, unittest.TestSuite):
                suites.append(item)
            else:
                names.append(item.id().split(".", 1)[1])
    chosen = [n for n in names if not patterns or any(n == p or n.startswith(p + ".") for p in patterns)]
    unknown = [p for p in patterns if not any(n == p or n.startswith(p + ".") for n in names)]
    if unknown:
        raise SystemExit(f"browser_tests.py: no tests named {', '.join(unknown)}; there are {', '.join(names)}")
    # The longest first (whole games, tables of cases), so that they do not start last and end late.
    longest = ("test_whole_", "test_mouse_clicks", "test_touch_taps", "test_scripts")
    return sorted(chosen, key=lambda n: not n.split(".")[1].startswith(longest))


def leftovers(group):
    """The live processes still in the process group, as "pid command". The dead ones that wait
    for their parent to collect them are gone but for their exit status."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[2]) == group and fields[0] not in "ZX":
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    command = f.read().split(b"\0")[0].decode(errors="replace")
                found.append(f"{pid} {command}")
        except (FileNotFoundError, ProcessLookupError, IndexError):
            pass
    return found


class Run:
    """One test in a process of its own, with its own folder for pictures and for TMPDIR:
    its Chromium, profile and server are its own, so that the tests run side by side."""

    def __init__(self, name, output):
        self.name = name
        self.output = os.path.join(output, name)
        os.makedirs(self.output, exist_ok=True)
        self.temporary = tempfile.mkdtemp(prefix="korvane-web-test-")
        self.log = open(os.path.join(self.output, "log.txt"), "w+")
        environment = dict(os.environ, KORVANE_WEB_TEST_OUTPUT=self.output, TMPDIR=self.temporary)
        self.started = time.monotonic()
        self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--one", name], env=environment,
                                        stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        self.problems = []

    def finished(self, deadline):
        if self.process.poll() is None:
            if time.monotonic() - self.started < deadline:
                return False
            self.problems.append(f"still running after {deadline} s: stopped")
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.seconds = time.monotonic() - self.started
        # Chromium's processes are in the test's process group; none may outlive the test, but
        # the last of them may still be on their way out.
        left = self.remaining()
        if left:
            self.problems.append(f"left processes behind: {left}")
            os.killpg(self.process.pid, signal.SIGKILL)
        left = [os.path.join(dirpath, n) for dirpath, dirs, files in os.walk(self.temporary) for n in dirs + files]
        if left:
            self.problems.append(f"left files behind: {left[:10]}")
        shutil.rmtree(self.temporary, ignore_errors=True)
        self.log.seek(0)
        self.text = self.log.read()
        self.log.close()
        return True

    def passed(self):
        return self.process.returncode == 0 and not self.problems

    def stop(self):
        """Ends the test and all its processes at once (the runner was interrupted)."""
        os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()
        shutil.rmtree(self.temporary, ignore_errors=True)
        self.log.close()

    def remaining(self, timeout=10):
        end = time.monotonic() + timeout
        while True:
            left = leftovers(self.process.pid)
            if not left or time.monotonic() > end:
                return left
            time.sleep(0.05)


def run_all(patterns, jobs, deadline=900):
    names = test_names(patterns)
    started, waiting, running, done = time.monotonic(), list(names), [], []
    try:
        run_tests(waiting, running, done, jobs, deadline)
    finally:
        # Interrupted: the tests are in sessions of their own, so Ctrl+C did not reach them.
        for run in running:
            run.stop()
    failed = [r.name for r in done if not r.passed()]
    print(f"korvane web tests: {len(done) - len(failed)} of {len(done)} passed, {jobs} at a time, in "
          f"{time.monotonic() - started:.1f} s" + (f"; failed: {', '.join(failed)}" if failed else ""),
          file=sys.stderr)
    return 1 if failed else 0


def run_tests(waiting, running, done, jobs, deadline):
    while waiting or running:
        while waiting and len(running) < jobs:
            running.append(Run(waiting.pop(0), OUTPUT))
        for run in [r for r in running if r.finished(deadline)]:
            running.remove(run)
            done.append(run)
            print(f"{'ok  ' if run.passed() else 'FAIL'} {run.seconds:6.1f} s  {run.name}", file=sys.stderr, flush=True)
            if not run.passed():
                print("\n".join(run.problems) + "\n" + run.text, file=sys.stderr, flush=True)
            else:
                # What a passing test said of itself (a void attempt tried again) is worth seeing.
                notes = [line for line in run.text.splitlines() if line.startswith("note: ")]
                if notes:
                    print("\n".join("       " + line for line in notes), file=sys.stderr, flush=True)
        time.sleep(0.05)


def main(arguments):
    global OUTPUT
    if arguments[:1] == ["--one"]:
        # One test, in this process: the runner below gives it its folders.
        module = next(m for m in test_modules() if hasattr(m, arguments[1].split(".")[0]))
        return 0 if unittest.main(module=module, argv=[sys.argv[0], "-v", arguments[1]],
                                  exit=False).result.wasSuccessful() else 1
    jobs = int(os.environ.get("KORVANE_WEB_TEST_JOBS", min(8, os.cpu_count() or 1)))
    if arguments[:1] == ["-j"]:
        jobs, arguments = int(arguments[1]), arguments[2:]
    # A runner that is told to stop cleans up as when interrupted.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    made = OUTPUT is None
    if made:
        OUTPUT = tempfile.mkdtemp(prefix="korvane-web-")
    os.makedirs(OUTPUT, exist_ok=True)
    print(f"korvane web tests: pictures in {OUTPUT}" + (" (removed at the end)" if made else ""), file=sys.stderr)
    try:
        return run_all(arguments, max(1, jobs))
    finally:
        if made:
            shutil.rmtree(OUTPUT, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
