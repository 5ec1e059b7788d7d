#!/usr/bin/env python3
"""Plays the browser build of the game in headless Chromium, the way a phone would.

Serves the build folder on a free local port, opens chargeline.html in a headless Chromium
driven over the DevTools protocol (a minimal websocket client below: Python's standard library
has none), as a touch phone (360 x 640 CSS pixels at 1.5 device pixels each, so the canvas is
the desktop's 540 x 960), replays the level-1 pointer script as synthetic touch drags in step
with the game's own clock (Module._chargeline_game_seconds), waits
until the game reports the level finished (the analytics line it logs to the console) and the
end panel has opened, takes a screenshot and reports the frames per second of the page.

Fails (exit status 1) when the page logs an error, throws, the level does not finish in time,
the win did not save level 2 in the browser's local storage, the canvas is not drawn at the
device's pixel ratio, or the drags scrolled or zoomed the page. After the screenshot, with the
win panel open and Next not tapped, the page is left (pagehide) and loaded again and must start
at level 2, which the win saved. Then, from emptied local storage, level 1 is played again; the
panel's Next button is tapped and level 2 must start, and start again when the page is loaded
once more, read back from local storage.

Usage: play_in_browser.py BUILD_DIR SCRIPT SCREENSHOT [--chromium PATH] [--timeout SECONDS]
"""

import argparse
import base64
import functools
import http.server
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
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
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
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def start_chromium(chromium, profile):
    command = [chromium, "--headless=new", "--remote-debugging-port=0",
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("script")
    parser.add_argument("screenshot")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    parser.add_argument("--timeout", type=float, default=120)
    args = parser.parse_args()

    server = serve(args.build)
    profile = tempfile.mkdtemp(prefix="chargeline-chromium-")
    browser = None
    try:
        browser, port = start_chromium(args.chromium, profile)
        devtools = DevTools(page_socket(port))
        console = Console()
        url = "http://127.0.0.1:%d/chargeline.html" % server.server_address[1]
        script = read_script(args.script)
        open_page(devtools, console)
        outcome = play(devtools, console, url, script, args.timeout)
        # Taken whatever the outcome: a level that went wrong shows how.
        shot = devtools.call("Page.captureScreenshot", format="png")
        with open(args.screenshot, "wb") as out:
            out.write(base64.b64decode(shot["data"]))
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
        for line in console.lines:
            print("page: " + line)
        if console.errors:
            print("FAIL: the page reported errors:\n  " + "\n  ".join(console.errors))
            return 1
        if not isinstance(outcome, dict):
            print("FAIL: " + outcome)
            return 1
        if json.loads(stored or "{}").get("LastSavedLevelNumber") != 2:
            print("FAIL: the win did not save level 2 in local storage item %s: %r" %
                  (PREFERENCES_ITEM, stored))
            return 1
        if problem:
            print("FAIL: " + problem)
            return 1
        if not sound or sound["state"] != "running" or sound["clips"] < 1 or sound["started"] < 1:
            print("FAIL: level 1 played no sound through Web Audio: %r" % (sound,))
            return 1
        if json.loads(saved or "{}").get("LastSavedLevelNumber") != 2:
            print("FAIL: local storage item %s does not hold level 2: %r" %
                  (PREFERENCES_ITEM, saved))
            return 1
        # High-DPI: the canvas's pixels are its CSS size times the device pixel ratio; the
        # drags neither scrolled nor zoomed the page.
        wanted = {"width": round(VIEW_WIDTH * PIXEL_RATIO),
                  "height": round(VIEW_HEIGHT * PIXEL_RATIO), "scrollX": 0, "scrollY": 0, "zoom": 1}
        if page != wanted:
            print("FAIL: the page is %r, expected %r" % (page, wanted))
            return 1
        print("finished: " + outcome["line"])
        print("local storage %s on level 1's win panel: %s; after Next and a reload: %s" %
              (PREFERENCES_ITEM, json.dumps(json.loads(stored)), json.dumps(json.loads(saved))))
        print("Web Audio: %s, %d clips uploaded, %d sounds started in level 1" %
              (sound["state"], sound["clips"], sound["started"]))
        print("frames per second in headless Chromium: %.1f over %.1f s of play" %
              (outcome["fps"], outcome["seconds"]))
        print("screenshot: " + args.screenshot)
        return 0
    finally:
        if browser:
            browser.terminate()
            try:
                browser.wait(10)
            except subprocess.TimeoutExpired:
                browser.kill()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
