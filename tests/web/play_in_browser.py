#!/usr/bin/env python3
"""Plays the browser build of the game in headless Chromium, the way a phone would.

Serves the site (build-web/site, as tools/web_server.py serves it: precompressed files with
their Content-Encoding) on a free local port and drives headless Chromium over the DevTools
protocol (a minimal websocket client below: Python's standard library has none), each browser
with a temporary profile of its own, as a touch phone (360 x 640 CSS pixels at 1.5 device
pixels each, so the canvas is the desktop's 540 x 960). In turn:

- browsers without WebGL 2 (--disable-webgl2, --disable-webgl, getContext('webgl2') null): the
  page's message stays and the game sends no event;
- a cold load on emulated 4G (9 Mbit/s, 150 ms): one progress bar, titled with the game's
  name, over all the files; the bytes received and the time to a playable level are printed;
- the second visit: the game's files come from the service worker's cache;
- offline: the level-1 pointer script replayed as synthetic touch drags in step with the
  game's own clock (Module._chargeline_game_seconds) until the level reports its end and the
  end panel has opened; a screenshot; the win saved level 2 in local storage, the canvas is
  drawn at the device's pixel ratio, the drags neither scrolled nor zoomed the page, sound
  played through Web Audio. With the win panel open and Next not tapped, the page is left
  (pagehide) and loaded again and must start at level 2; then, from emptied local storage,
  level 1 is played again, Next is tapped and level 2 starts, also after a reload;
- a hidden page: no game time passes (Module._chargeline_play_seconds), the pause panel opens
  when it is shown and holds the game until a tap;
- a lost WebGL context (WEBGL_lose_context): "Restoring…", then drawn and played again;
- a 5 MB item in the preferences' place (not preferences; valid with one huge key): the
  level's start is saved after it;
- level 1 at DPR 3: the frame rate is printed (not asserted: it depends on the machine).

Fails (exit status 1), listing every fault found, when one of these goes wrong or the page
logs an error or throws.

Usage: play_in_browser.py SITE_DIR SCRIPT SCREENSHOT [--chromium PATH] [--timeout SECONDS]
"""

import argparse
import base64
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

VIEW_WIDTH, VIEW_HEIGHT, PIXEL_RATIO = 360, 640, 1.5
# Level 1's end panel opens half a second after the end, then grows for a little longer.
PANEL_SETTLE_SECONDS = 2.5
PREFERENCES_ITEM = "chargeline.prefs"


class WebSocket:
    """A websocket client for one DevTools connection: text frames, masked, no extensions."""

    def __init__(self, url):
        match = re.match(r"ws://([^/:]+):(\d+)(/.*)", url)
        if not match:
            raise ValueError("not a ws:// URL: " + url)
        host, port, path = match.group(1), int(match.group(2)), match.group(3)
        self.sock = socket.create_connection((host, port), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
                   f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("the browser closed the connection during the handshake")
            response += chunk
        head, self.buffer = response.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise ConnectionError("websocket handshake refused: " + head.decode(errors="replace"))

    def send(self, text):
        payload = text.encode()
        header = bytearray([0x81])  # final frame, text
        size = len(payload)
        if size < 126:
            header.append(0x80 | size)
        elif size < 1 << 16:
            header.append(0x80 | 126)
            header += struct.pack(">H", size)
        else:
            header.append(0x80 | 127)
            header += struct.pack(">Q", size)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(bytes(header) + mask + masked)

    def _read(self, count):
        while len(self.buffer) < count:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise ConnectionError("the browser closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def receive(self, timeout):
        """The next text message, or None when none came within `timeout` seconds."""
        self.sock.settimeout(timeout)
        message = b""
        try:
            while True:
                first, second = self._read(2)
                self.sock.settimeout(30)  # the rest of a started frame comes soon
                size = second & 0x7F
                if size == 126:
                    size = struct.unpack(">H", self._read(2))[0]
                elif size == 127:
                    size = struct.unpack(">Q", self._read(8))[0]
                payload = self._read(size)  # the browser's frames are not masked
                opcode = first & 0x0F
                if opcode == 0x8:
                    raise ConnectionError("the browser closed the connection")
                if opcode == 0x9:  # ping: answered with a pong of the same (short) payload
                    mask = os.urandom(4)
                    self.sock.sendall(bytes([0x8A, 0x80 | len(payload)]) + mask +
                                      bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))
                    continue
                message += payload
                if first & 0x80:
                    return message.decode()
        except socket.timeout:
            if message:
                raise
            return None


class DevTools:
    """Commands and events of one page over the DevTools protocol."""

    def __init__(self, url):
        self.ws = WebSocket(url)
        self.next_id = 0
        self.listeners = []
        self.replies = {}

    def on_event(self, listener):
        self.listeners.append(listener)

    def pump(self, timeout):
        message = self.ws.receive(timeout)
        if message is None:
            return
        data = json.loads(message)
        if "id" in data:
            self.replies[data["id"]] = data
        else:
            for listener in self.listeners:
                listener(data["method"], data.get("params", {}))

    def pump_until(self, deadline):
        while time.monotonic() < deadline:
            self.pump(max(0.001, deadline - time.monotonic()))

    def call(self, method, timeout=60, **params):
        self.next_id += 1
        call_id = self.next_id
        self.ws.send(json.dumps({"id": call_id, "method": method, "params": params}))
        deadline = time.monotonic() + timeout
        while call_id not in self.replies:
            if time.monotonic() > deadline:
                raise TimeoutError(method + ": no reply from the browser")
            self.pump(max(0.001, deadline - time.monotonic()))
        reply = self.replies.pop(call_id)
        if "error" in reply:
            raise RuntimeError(method + ": " + json.dumps(reply["error"]))
        return reply.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("page script failed: " + json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")


class Console:
    """What the page logs: its lines, and the errors that fail the test."""

    def __init__(self):
        self.lines = []
        self.errors = []

    def __call__(self, method, params):
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.lines.append(text)
            # The game's error lines go to standard error, which emscripten prints as warnings.
            if params["type"] in ("error", "assert") or text.startswith("[error]"):
                self.errors.append(text)
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.errors.append("exception: " + details.get("exception", {}).get(
                "description", details.get("text", "")))
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error" and \
                not params["entry"].get("url", "").endswith("/favicon.ico"):
            # (a page that is not the game's, opened for its origin, asks for a favicon)
            self.errors.append(params["entry"]["source"] + ": " + params["entry"]["text"])

    def find(self, pattern, start=0):
        """The first line from line `start` on that matches."""
        return next((line for line in self.lines[start:] if re.search(pattern, line)), None)


def read_script(path):
    """The pointer script's events as (seconds, action, x, y); 60 frames to the second."""
    events = []
    for line in open(path):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        when = int(words[1]) / 60.0 if words[0] == "frame" else float(words[1])
        events.append((when, words[2], float(words[3]), float(words[4])))
    return sorted(events, key=lambda e: e[0])


def serve(folder):
    """The site on a free local port, served as ./play --web serves it (tools/web_server.py)."""
    sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                    "tools"))
    import web_server
    server = web_server.make_server(folder, 0, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_chromium(chromium, profile, extra=()):
    command = [chromium, "--headless=new", "--remote-debugging-port=0", *extra,
               "--user-data-dir=" + profile, "--no-first-run", "--no-default-browser-check",
               "--disable-extensions", "--disable-background-networking",
               # WebGL 2 without a GPU: ANGLE on SwiftShader, the software Vulkan device.
               "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
               "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
               f"--window-size={VIEW_WIDTH},{VIEW_HEIGHT}", "about:blank"]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # Chromium refuses to sandbox itself as root
    browser = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    port_file = os.path.join(profile, "DevToolsActivePort")
    deadline = time.monotonic() + 30
    while not os.path.exists(port_file) or not open(port_file).read().strip():
        if browser.poll() is not None or time.monotonic() > deadline:
            browser.kill()
            raise RuntimeError("Chromium did not start: " +
                               browser.stderr.read().decode(errors="replace")[-2000:])
        time.sleep(0.05)
    return browser, int(open(port_file).read().split()[0])


def page_socket(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10) as reply:
        targets = json.load(reply)
    return next(t["webSocketDebuggerUrl"] for t in targets if t["type"] == "page")


def touch(devtools, action, x, y):
    """One finger event; the script's pointer is in device pixels from the bottom left,
    touches are CSS pixels from the top left."""
    point = {"x": x / PIXEL_RATIO, "y": VIEW_HEIGHT - y / PIXEL_RATIO, "id": 0}
    kind = {"down": "touchStart", "move": "touchMove", "up": "touchEnd"}[action]
    devtools.call("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[] if kind == "touchEnd" else [point])


def wait_for_game_clock(devtools, console, when, deadline):
    """Waits until the game's clock is a frame short of `when` (seconds from its first frame),
    so that the touch sent next reaches the frame the script names. The game's clock, not the
    page's or this script's: under load the page falls behind, and the level's console line
    that starts the script reaches us late, so a schedule by the wall clock would steer late.
    False when the page failed or time ran out."""
    while devtools.evaluate("Module._chargeline_game_seconds()") < when - 1.0 / 60:
        if console.errors or time.monotonic() > deadline:
            return False
        devtools.pump(0.002)
    return True


def wait_for(devtools, console, pattern, seconds, start=0):
    deadline = time.monotonic() + seconds
    while not console.find(pattern, start):
        if console.errors or time.monotonic() > deadline:
            return False
        devtools.pump(0.1)
    return True


def load_and_start(devtools, console, url, timeout, pattern=r'"event":"game_started"'):
    """Loads the page and waits for the game to report a level started; False when it did not
    (or the page failed) within `timeout`."""
    first = len(console.lines)
    devtools.call("Page.navigate", url=url)
    return wait_for(devtools, console, pattern, timeout, first)


STARTED_2 = r'Analytics: .*"event":"game_started".*"level":"2"'


def reload_without_next(devtools, console, timeout):
    """With the win panel open and Next not tapped, the page is left (the listeners of its
    pagehide run) and loaded again: it starts at level 2, saved by the win. None when it does,
    otherwise what did not."""
    devtools.evaluate("window.dispatchEvent(new PageTransitionEvent('pagehide')), true")
    reloaded = len(console.lines)
    devtools.call("Page.reload")
    if not wait_for(devtools, console, STARTED_2, timeout, reloaded):
        return "the page loaded again on the win panel, Next not tapped, did not start at level 2"
    return None


def next_level(devtools, console, script, timeout, start):
    """Taps the end panel's Next button (the script's last tap) and sees level 2 start; then
    loads the page again, which starts at level 2 from local storage. None when all went so,
    otherwise what did not."""
    for _, action, x, y in script[-2:]:
        touch(devtools, action, x, y)
    if not wait_for(devtools, console, STARTED_2, timeout, start):
        return "the Next button did not start level 2"
    reloaded = len(console.lines)
    devtools.call("Page.reload")
    if not wait_for(devtools, console, STARTED_2, timeout, reloaded):
        return "the page loaded again did not start at the saved level 2"
    return None


def open_page(devtools, console):
    """The page as a touch phone, counting the animation frames it shows."""
    devtools.on_event(console)
    for domain in ("Runtime", "Log", "Page"):
        devtools.call(domain + ".enable")
    devtools.call("Emulation.setDeviceMetricsOverride", width=VIEW_WIDTH, height=VIEW_HEIGHT,
                  deviceScaleFactor=PIXEL_RATIO, mobile=True)
    devtools.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
    # Every animation frame the page shows (one game frame each at 60 Hz), for the frame rate.
    devtools.call("Page.addScriptToEvaluateOnNewDocument", source=(
        "window.__frameTimes = [];"
        "(function tick(t) { window.__frameTimes.push(t); requestAnimationFrame(tick); })"
        "(performance.now());"))


def play_again(devtools, console, url, script, timeout):
    """Level 1 played once more from emptied local storage, to its end panel. None when it was,
    otherwise what went wrong."""
    devtools.call("Page.navigate", url="about:blank")
    origin = re.match(r"(http://[^/]+)", url).group(1)
    devtools.call("Storage.clearDataForOrigin", origin=origin, storageTypes="local_storage")
    outcome = play(devtools, console, url, script, timeout)
    return None if isinstance(outcome, dict) else "played again: " + outcome


def play(devtools, console, url, script, timeout):
    """Level 1 played by the script's touches from the page's start to its end panel."""
    first = len(console.lines)
    devtools.call("Page.navigate", url=url)

    deadline = time.monotonic() + timeout
    started = r'Analytics: .*"event":"game_started".*"level":"1"'
    while not console.find(started, first):
        if console.errors or time.monotonic() > deadline:
            return "level 1 did not start"
        devtools.pump(0.1)
    play_start = devtools.evaluate("performance.now()")
    finished = r'Analytics: .*"event":"game_finished"'
    for when, action, x, y in script:
        if not wait_for_game_clock(devtools, console, when, deadline) or \
                console.find(finished, first):
            break
        touch(devtools, action, x, y)
    while not console.find(finished, first):
        if console.errors or time.monotonic() > deadline:
            return "level 1 did not finish within %d s (the game's clock at %.2f s)" % (
                timeout, devtools.evaluate("Module._chargeline_game_seconds()"))
        devtools.pump(0.1)
    play_end = devtools.evaluate("performance.now()")
    devtools.pump_until(time.monotonic() + PANEL_SETTLE_SECONDS)
    frames = devtools.evaluate(
        f"window.__frameTimes.filter(t => t >= {play_start} && t <= {play_end}).length")
    return {"line": console.find(finished, first), "fps": frames * 1000.0 / (play_end - play_start),
            "seconds": (play_end - play_start) / 1000.0}


NO_WEBGL2 = "This browser has no WebGL 2"
# getContext('webgl2') answering null, as a browser with WebGL 2 switched off does.
NULL_WEBGL2 = ("(function (get) { HTMLCanvasElement.prototype.getContext = function (kind) {"
               " return kind == 'webgl2' ? null : get.apply(this, arguments); }; })"
               "(HTMLCanvasElement.prototype.getContext);")


def check_no_webgl2(chromium, url):
    """Browsers without WebGL 2: the page's message stays, the game neither starts nor sends
    an event. None when so, otherwise what went wrong."""
    for name, flags, script in [("--disable-webgl2", ["--disable-webgl2"], None),
                                ("--disable-webgl", ["--disable-webgl"], None),
                                ("getContext('webgl2') null", [], NULL_WEBGL2)]:
        profile = tempfile.mkdtemp(prefix="chargeline-chromium-")
        browser = None
        try:
            browser, port = start_chromium(chromium, profile, flags)
            devtools = DevTools(page_socket(port))
            console = Console()
            devtools.on_event(console)
            for domain in ("Runtime", "Page"):
                devtools.call(domain + ".enable")
            if script:
                devtools.call("Page.addScriptToEvaluateOnNewDocument", source=script)
            devtools.call("Page.navigate", url=url)
            # Long enough for a game that starts anyway to start (it loads in well under this).
            devtools.pump_until(time.monotonic() + 4)
            shown = devtools.evaluate(
                "(e => e && !e.hidden && getComputedStyle(e).display != 'none' ?"
                " document.getElementById('status').textContent : null)"
                "(document.getElementById('loader') || document.getElementById('status'))")
            if not shown or NO_WEBGL2 not in shown:
                return "%s: the page shows %r, not the no-WebGL-2 message" % (name, shown)
            if console.find(r"Analytics: "):
                return "%s: the game started and sent %r" % (name, console.find(r"Analytics: "))
        finally:
            if browser:
                browser.kill()
                browser.wait(10)
            shutil.rmtree(profile, ignore_errors=True)
    return None


HUGE_ITEM_CHARS = 5 * 1000 * 1000
HUGE_ITEMS = [
    ("a 5 MB item that is not preferences", "x" * HUGE_ITEM_CHARS),
    ("valid preferences with one huge key", '{"%s": 1}' % ("k" * (HUGE_ITEM_CHARS - 8))),
]


def check_huge_items(devtools, console, url, timeout):
    """A huge item in the preferences' place never stops saving: the level's start is saved
    after it. None when so, otherwise what went wrong."""
    origin = re.match(r"(http://[^/]+)", url).group(1)
    devtools.call("DOMStorage.enable")
    for name, item in HUGE_ITEMS:
        devtools.call("Page.navigate", url="about:blank")
        devtools.call("Storage.clearDataForOrigin", origin=origin, storageTypes="local_storage")
        # A page of the origin that is not the game, for its local storage.
        devtools.call("Page.navigate", url=origin + "/chargeline.webmanifest")
        devtools.call("DOMStorage.setDOMStorageItem", key=PREFERENCES_ITEM, value=item,
                      storageId={"securityOrigin": origin, "isLocalStorage": True})
        if not load_and_start(devtools, console, url, timeout,
                              r'"event":"game_started".*"level":"1"'):
            return name + ": level 1 did not start"
        deadline = time.monotonic() + 10
        while True:
            saved = devtools.evaluate(f"(t => {{ try {{ return JSON.parse(t)"
                                      f".LastSavedLevelNumber; }} catch (e) {{ return null; }} }})"
                                      f"(localStorage.getItem('{PREFERENCES_ITEM}'))")
            if saved == 1:
                break
            if time.monotonic() > deadline or console.errors:
                return name + ": level 1's start was not saved after it"
            devtools.pump(0.1)
    devtools.call("Page.navigate", url="about:blank")
    devtools.call("Storage.clearDataForOrigin", origin=origin, storageTypes="local_storage")
    return None


# A phone on 4G, as DevTools emulates it: 9 Mbit/s down, 150 ms of latency.
FOUR_G = {"offline": False, "latency": 150, "downloadThroughput": 9e6 / 8,
          "uploadThroughput": 9e6 / 8 / 4}

# What the loader showed, sampled through the load: the bar's share and the files done then.
LOAD_SAMPLER = (
    "window.__loading = []; window.__playableAt = null;"
    "(function (log) { console.log = function () {"
    "  if (window.__playableAt == null && /\"event\":\"game_started\"/.test(String(arguments[0])))"
    "    window.__playableAt = performance.now();"
    "  return log.apply(console, arguments); }; })(console.log);"
    "(function sample() {"
    "  var fill = document.getElementById('fill'), title = document.querySelector('#loader h1');"
    "  window.__loading.push({t: performance.now(),"
    "    share: fill ? parseFloat(fill.style.width) || 0 : null,"
    "    title: title ? title.textContent : null,"
    "    done: performance.getEntriesByType('resource').map(e => e.name.split('/').pop())});"
    "  if (window.__playableAt == null) setTimeout(sample, 20); })();")


def cold_load(devtools, console, url, timeout):
    """The page loaded on 4G with an empty cache: the bytes the browser received, the time to
    a playable level and the loader's samples; or what went wrong."""
    received = {}

    def count(method, params):
        if method == "Network.loadingFinished":
            received[params["requestId"]] = params["encodedDataLength"]
    devtools.on_event(count)
    devtools.call("Network.enable")
    devtools.call("Network.clearBrowserCache")
    devtools.call("Network.setCacheDisabled", cacheDisabled=True)
    devtools.call("Network.emulateNetworkConditions", **FOUR_G)
    sampler = devtools.call("Page.addScriptToEvaluateOnNewDocument", source=LOAD_SAMPLER)
    try:
        if not load_and_start(devtools, console, url, timeout):
            return "the page loaded on 4G did not start the game"
        devtools.pump_until(time.monotonic() + 0.5)
        playable = devtools.evaluate("window.__playableAt") / 1000.0
        samples = devtools.evaluate("window.__loading")
        ends = devtools.evaluate(
            "Object.fromEntries(performance.getEntriesByType('resource')"
            ".map(e => [e.name.split('/').pop(), e.responseEnd]))")
    finally:
        devtools.call("Page.removeScriptToEvaluateOnNewDocument", identifier=sampler["identifier"])
        devtools.call("Network.emulateNetworkConditions", offline=False, latency=0,
                      downloadThroughput=-1, uploadThroughput=-1)
        devtools.call("Network.setCacheDisabled", cacheDisabled=False)
        devtools.listeners.remove(count)
    return {"bytes": sum(received.values()), "playable": playable, "samples": samples,
            "ends": ends}


def second_visit(devtools, console, url, timeout):
    """The page loaded again once its service worker runs: which of the game's files came
    from its cache. A dict of the counts, or what went wrong."""
    controlled = devtools.evaluate(
        "Promise.race([navigator.serviceWorker.ready.then(() => new Promise(done => {"
        " (function wait() { navigator.serviceWorker.controller ? done(true) :"
        " setTimeout(wait, 50); })(); })), new Promise(done => setTimeout(done, 10000, false))])")
    if not controlled:
        return "no service worker took the page over"
    responses = {}

    def note(method, params):
        if method == "Network.responseReceived":
            name = params["response"]["url"].split("/")[-1]
            responses[name] = params["response"].get("fromServiceWorker", False)
    devtools.on_event(note)
    devtools.call("Network.enable")
    try:
        first = len(console.lines)
        devtools.call("Page.reload")
        if not wait_for(devtools, console, r'"event":"game_started"', timeout, first):
            return "the second visit did not start the game"
    finally:
        devtools.listeners.remove(note)
    files = ["chargeline.html", "chargeline.js", "chargeline.wasm", "chargeline.data"]
    return {"files": len(files), "hits": sum(1 for f in files if responses.get(f))}


def set_visibility(devtools, state):
    """The page hidden or shown as a phone does it (another app in front and back again); a
    headless page is never hidden, so its document says so and the event is sent."""
    devtools.evaluate(
        "(s => { Object.defineProperty(document, 'visibilityState', {value: s, configurable: true});"
        " Object.defineProperty(document, 'hidden', {value: s == 'hidden', configurable: true});"
        " document.dispatchEvent(new Event('visibilitychange')); })('%s'), true" % state)


def check_pause(devtools, console, url, timeout, screenshot):
    """Level 1 hidden a while and shown again: no game time passes while hidden, the pause
    panel opens and holds the game until a tap, then play goes on. None when so, otherwise
    what did not."""
    first = len(console.lines)
    if not load_and_start(devtools, console, url, timeout):
        return "level 1 did not start"
    clock = "Module._chargeline_play_seconds()"
    deadline = time.monotonic() + timeout
    while devtools.evaluate(clock) < 1.0:
        if time.monotonic() > deadline:
            return "level 1's clock did not run"
        devtools.pump(0.05)
    set_visibility(devtools, "hidden")
    hidden_at = devtools.evaluate(clock)
    devtools.pump_until(time.monotonic() + 1.5)
    passed = devtools.evaluate(clock) - hidden_at
    set_visibility(devtools, "visible")
    devtools.pump_until(time.monotonic() + 1.0)
    shown = devtools.evaluate(clock) - hidden_at
    shot = devtools.call("Page.captureScreenshot", format="png")
    with open(screenshot, "wb") as out:
        out.write(base64.b64decode(shot["data"]))
    if passed > 1e-6 or shown > 1e-6:
        return "%.2f s of game time passed while hidden, %.2f s by a second after" % (passed,
                                                                                     shown)
    if not console.find(r"Paused: .*tap to continue", first):
        return "no pause panel opened when the page came back"
    touch(devtools, "down", 270 * PIXEL_RATIO, 500 * PIXEL_RATIO)
    devtools.pump_until(time.monotonic() + 0.1)
    touch(devtools, "up", 270 * PIXEL_RATIO, 500 * PIXEL_RATIO)
    devtools.pump_until(time.monotonic() + 1.0)
    if devtools.evaluate(clock) - hidden_at < 0.2:
        return "a tap on the pause panel did not let play go on"
    return None


# The middle of the canvas as the game last drew it: read in an animation frame of its own,
# after the game's (the page's frame is whole then); the brightest of a few frames.
CANVAS_MIDDLE = (
    "(async () => { var gl = Module.canvas.getContext('webgl2'), best = 0;"
    " for (var i = 0; i < 6; ++i) await new Promise(done => requestAnimationFrame(() => {"
    "  setTimeout(done, 0); var px = new Uint8Array(4);"
    "  gl.readPixels(gl.drawingBufferWidth >> 1, gl.drawingBufferHeight >> 1, 1, 1, gl.RGBA,"
    "   gl.UNSIGNED_BYTE, px); best = Math.max(best, px[0] + px[1] + px[2]); }));"
    " return best; })()")


def check_context_loss(devtools, console, url, timeout):
    """Level 1's WebGL context lost and given back (WEBGL_lose_context): the page says
    "Restoring…" meanwhile, then the game draws again and play goes on. None when so,
    otherwise what did not."""
    if not load_and_start(devtools, console, url, timeout):
        return "level 1 did not start"
    devtools.pump_until(time.monotonic() + 1.0)
    devtools.evaluate("window.__loseContext = Module.canvas.getContext('webgl2')"
                      ".getExtension('WEBGL_lose_context'), __loseContext.loseContext(), true")
    devtools.pump_until(time.monotonic() + 0.5)
    notice = devtools.evaluate("(n => n && !n.hidden ? n.textContent : null)"
                               "(document.getElementById('notice'))")
    lost_at = devtools.evaluate("Module._chargeline_game_seconds()")
    devtools.evaluate("__loseContext.restoreContext(), true")
    devtools.pump_until(time.monotonic() + 1.5)
    drawn = devtools.evaluate(CANVAS_MIDDLE)
    ran = devtools.evaluate("Module._chargeline_game_seconds()") - lost_at
    if notice != "Restoring\u2026":
        return "the page showed %r while the context was lost, not \"Restoring…\"" % notice
    if not drawn:
        return "the canvas stayed black after the context came back"
    if ran < 0.5:
        return "play did not go on after the context came back (%.2f s)" % ran
    if devtools.evaluate("!document.getElementById('notice').hidden"):
        return "\"Restoring…\" stayed after the context came back"
    return None


def frame_rate_at_dpr3(devtools, console, url, timeout):
    """Level 1 on a 390 x 844 phone at 3 device pixels per CSS pixel, as it starts (no input):
    the page's frame rate (median and 95th-percentile frame) and the canvas it draws. Printed,
    not asserted: a timing depends on the machine."""
    devtools.call("Emulation.setDeviceMetricsOverride", width=390, height=844,
                  deviceScaleFactor=3, mobile=True)
    try:
        if not load_and_start(devtools, console, url, timeout):
            return "level 1 did not start at DPR 3"
        devtools.pump_until(time.monotonic() + 1.0)
        start = devtools.evaluate("performance.now()")
        devtools.pump_until(time.monotonic() + 6.0)
        times = devtools.evaluate(f"window.__frameTimes.filter(t => t >= {start})")
        canvas = devtools.evaluate("[canvas.width, canvas.height, canvas.clientWidth]")
    finally:
        devtools.call("Emulation.setDeviceMetricsOverride", width=VIEW_WIDTH, height=VIEW_HEIGHT,
                      deviceScaleFactor=PIXEL_RATIO, mobile=True)
    frames = sorted(b - a for a, b in zip(times, times[1:]))
    if not frames:
        return "no frames at DPR 3"
    return {"fps": 1000.0 / frames[len(frames) // 2], "p95": frames[int(len(frames) * 0.95)],
            "canvas": canvas}


def set_offline(devtools, offline):
    devtools.call("Network.enable")
    devtools.call("Network.emulateNetworkConditions", offline=offline, latency=0,
                  downloadThroughput=-1, uploadThroughput=-1)


def check_progress(samples, ends):
    """One bar over all the game's files, titled with the game's name: it moves while the
    wasm comes and is full only once every file is in. None when so, otherwise what is not."""
    files = {"chargeline.js", "chargeline.wasm", "chargeline.data"}
    if not any(s["title"] == "Chargeline" for s in samples):
        return "the loader does not show the game's name"
    shares = [s["share"] for s in samples if s["share"] is not None]
    if not shares:
        return "the loader shows no progress bar"
    during = [s["share"] for s in samples
              if s["share"] is not None and "chargeline.wasm" not in s["done"]]
    if not any(0 < share < 100 for share in during):
        return "the bar did not move while the wasm downloaded: %r" % shares
    if not files <= set(ends):
        return "the page did not download %s" % sorted(files - set(ends))
    full = next((s["t"] for s in samples if s["share"] and s["share"] >= 100), None)
    last = max(ends[name] for name in files)
    # A little slack: the last bytes are counted a moment before the browser files the timing.
    if full is not None and full < last - 50:
        return "the bar was full %.0f ms before the last file came" % (last - full)
    if any(b < a for a, b in zip(shares, shares[1:])):
        return "the bar went back: %r" % shares
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("site")
    parser.add_argument("script")
    parser.add_argument("screenshot")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    parser.add_argument("--timeout", type=float, default=120)
    args = parser.parse_args()

    server = serve(args.site)
    profile = tempfile.mkdtemp(prefix="chargeline-chromium-")
    browser = None
    problems = []  # the faults found, all reported
    try:
        url = "http://127.0.0.1:%d/chargeline.html" % server.server_address[1]
        problem = check_no_webgl2(args.chromium, url)
        if problem:
            problems.append("no WebGL 2: " + problem)
        browser, port = start_chromium(args.chromium, profile)
        devtools = DevTools(page_socket(port))
        console = Console()
        script = read_script(args.script)
        open_page(devtools, console)
        load = cold_load(devtools, console, url, args.timeout)
        if isinstance(load, str):
            problems.append(load)
        else:
            problem = check_progress(load["samples"], load["ends"])
            if problem:
                problems.append("loading: " + problem)
        visit = second_visit(devtools, console, url, args.timeout)
        if isinstance(visit, str):
            problems.append("service worker: " + visit)
        elif visit["hits"] < visit["files"]:
            problems.append("the second visit took %d of the game's %d files from the service "
                            "worker's cache" % (visit["hits"], visit["files"]))
        # Level 1 played offline, from what the service worker keeps.
        set_offline(devtools, True)
        try:
            outcome = play(devtools, console, url, script, args.timeout)
        finally:
            set_offline(devtools, False)
        if isinstance(outcome, str):
            outcome = "offline: " + outcome
        # Taken whatever the outcome: a level that went wrong shows how.
        shot = devtools.call("Page.captureScreenshot", format="png")
        with open(args.screenshot, "wb") as out:
            out.write(base64.b64decode(shot["data"]))
        problem = None
        if isinstance(outcome, dict):
            stored = devtools.evaluate(f"localStorage.getItem('{PREFERENCES_ITEM}')")
            page = devtools.evaluate(
                "({width: canvas.width, height: canvas.height, scrollX: window.scrollX,"
                " scrollY: window.scrollY, zoom: visualViewport.scale})")
            # The first touch let the page make sound: the clips went to Web Audio and played.
            sound = devtools.evaluate(
                "(a => a && {state: a.context ? a.context.state : 'none', clips: a.buffers.length,"
                " started: a.started})(Module.chargelineAudio)")
            problem = reload_without_next(devtools, console, args.timeout)
            if not problem:
                problem = play_again(devtools, console, url, script, args.timeout)
            if not problem:
                problem = next_level(devtools, console, script, args.timeout, len(console.lines))
            saved = devtools.evaluate(f"localStorage.getItem('{PREFERENCES_ITEM}')")
        paused_shot = os.path.join(os.path.dirname(args.screenshot), "paused.png")
        for name, check, extra in [("hidden tab", check_pause, [paused_shot]),
                                   ("context loss", check_context_loss, []),
                                   ("huge preferences item", check_huge_items, [])]:
            try:
                problem_found = check(devtools, console, url, args.timeout, *extra)
            except RuntimeError as error:  # a page script that failed: a fault like any other
                problem_found = str(error)[:300]
            if problem_found:
                problems.append(name + ": " + problem_found)
        dpr3 = frame_rate_at_dpr3(devtools, console, url, args.timeout)
        if isinstance(dpr3, str):
            problems.append(dpr3)
        for line in console.lines:
            print("page: " + line)
        if console.errors:
            problems.append("the page reported errors:\n  " + "\n  ".join(console.errors))
        if not isinstance(outcome, dict):
            problems.append(outcome)
        elif json.loads(stored or "{}").get("LastSavedLevelNumber") != 2:
            problems.append("the win did not save level 2 in local storage item %s: %r" %
                            (PREFERENCES_ITEM, stored))
        elif problem:
            problems.append(problem)
        elif not sound or sound["state"] != "running" or sound["clips"] < 1 or \
                sound["started"] < 1:
            problems.append("level 1 played no sound through Web Audio: %r" % (sound,))
        elif json.loads(saved or "{}").get("LastSavedLevelNumber") != 2:
            problems.append("local storage item %s does not hold level 2: %r" %
                            (PREFERENCES_ITEM, saved))
        else:
            # High-DPI: the canvas's pixels are its CSS size times the device pixel ratio;
            # the drags neither scrolled nor zoomed the page.
            wanted = {"width": round(VIEW_WIDTH * PIXEL_RATIO),
                      "height": round(VIEW_HEIGHT * PIXEL_RATIO), "scrollX": 0, "scrollY": 0,
                      "zoom": 1}
            if page != wanted:
                problems.append("the page is %r, expected %r" % (page, wanted))
        if isinstance(load, dict):
            print("transfer on a cold load: %.0f KB received (the encoding the browser asked "
                  "for); the site's files: %s" % (load["bytes"] / 1024, site_sizes(args.site)))
            print("time to a playable level on 4G (9 Mbit/s, 150 ms), empty cache: %.2f s" %
                  load["playable"])
        if isinstance(visit, dict):
            print("second visit: %d of the game's %d files came from the service worker's "
                  "cache" % (visit["hits"], visit["files"]))
        if isinstance(outcome, dict):
            print("finished offline: " + outcome["line"])
            if not problem and saved:
                print("local storage %s on level 1's win panel: %s; after Next and a reload: %s" %
                      (PREFERENCES_ITEM, json.dumps(json.loads(stored)),
                       json.dumps(json.loads(saved))))
            print("frames per second in headless Chromium: %.1f over %.1f s of play" %
                  (outcome["fps"], outcome["seconds"]))
        if isinstance(dpr3, dict):
            print("frames per second at DPR 3 (390 x 844 CSS pixels, canvas %d x %d: render scale "
                  "%.2f): median %.1f, 95th-percentile frame %.1f ms" %
                  (dpr3["canvas"][0], dpr3["canvas"][1], dpr3["canvas"][0] / dpr3["canvas"][2],
                   dpr3["fps"], dpr3["p95"]))
        print("screenshot: " + args.screenshot)
        for problem in problems:
            print("FAIL: " + problem)
        return 1 if problems else 0
    finally:
        if browser:
            browser.terminate()
            try:
                browser.wait(10)
            except subprocess.TimeoutExpired:
                browser.kill()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


def site_sizes(site):
    """The game's files in KB as they are, gzipped and brotli'd (the copies beside them)."""
    def total(suffix):
        names = ["chargeline.html", "chargeline.js", "chargeline.wasm", "chargeline.data"]
        paths = [os.path.join(site, n + suffix) for n in names]
        return sum(os.path.getsize(p) for p in paths) / 1024 if all(map(os.path.isfile, paths)) \
            else None
    return ", ".join("%s %s" % (what, "%.0f KB" % size if size is not None else "none")
                     for what, size in [("raw", total("")), ("gzip", total(".gz")),
                                        ("brotli", total(".br"))])


if __name__ == "__main__":
    sys.exit(main())
