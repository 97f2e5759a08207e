#!/usr/bin/env python3
"""Opens a reader file in headless Chromium with no network, driven over the DevTools protocol on
a pipe, and judges it; then reads the same file with html5lib's parser and collects its errors.

Usage: reader_devtools.py READER.html SCREENSHOT.png

Prints one JSON object:
  console      every console message, uncaught exception and log entry (policy refusals among them)
  violations   the content security policy violations the page reported
  articles     how many articles the page holds
  unreachable  articles that no chain of links from the top of the page reaches
  brokenLinks  link targets that name no element
  followed     internal links clicked; notFollowed: those whose target did not become the page's target
  outside      addresses that leave the file
  models       for each 3-D viewer started: whether it reported ready and how many pixels it drew
  mapCaptions  for each map's caption: its layout (display) and the gap between its title and credit
  html5lib     the parse errors of html5lib's HTML parser (empty for a well-formed document)
The screenshot (1280x800) shows the first model viewer after it drew.
"""
import base64
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reader_in_chromium import Links  # noqa: E402

import html5lib  # noqa: E402


class Browser:
    """Chromium with the DevTools protocol on file descriptors 3 (commands) and 4 (answers)."""

    def __init__(self, profile):
        to_chromium, self.commands = os.pipe()
        self.answers, from_chromium = os.pipe()

        def descriptors():
            os.dup2(to_chromium, 3)
            os.dup2(from_chromium, 4)

        self.process = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--no-first-run", "--remote-debugging-pipe",
             "--user-data-dir=" + profile, "--proxy-server=127.0.0.1:9",
             "--host-resolver-rules=MAP * ~NOTFOUND", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--use-angle=swiftshader",
             "--enable-unsafe-swiftshader", "--window-size=1280,800", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            pass_fds=(3, 4), preexec_fn=descriptors)
        os.close(to_chromium)
        os.close(from_chromium)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def send(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        while True:
            answer = self.read()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(method + ": " + json.dumps(answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.answers, 1 << 20)
            if not chunk:
                raise RuntimeError("Chromium closed the protocol pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def wait_event(self, method, deadline):
        """Waits until an event of that name has come (each answer read counts as progress)."""
        while not any(e.get("method") == method for e in self.events):
            if time.monotonic() > deadline:
                raise RuntimeError("no " + method)
            self.events.append(self.read())

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise RuntimeError(json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")

    def close(self):
        try:
            self.send("Browser.close", session=False)
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


# Reports the page's policy violations where the judge can read them; added by the protocol, so
# the page's own policy does not apply to it.
WATCH = """
window.__violations = [];
document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(
  e.violatedDirective + ' ' + (e.blockedURI || '') + ' ' + (e.sample || '')));
"""

# Clicks every link to a place in the page and checks that the place became the page's target.
FOLLOW = """
(() => {
  const links = [...document.querySelectorAll('a[href^="#"]')];
  const missed = [];
  for (const link of links) {
    const id = decodeURIComponent(link.getAttribute('href').slice(1));
    link.click();
    const target = document.getElementById(id);
    if (!target || location.hash !== '#' + encodeURIComponent(id).replace(/%2F/g, '/') && location.hash !== '#' + id
        || !target.matches(':target')) missed.push(id);
  }
  return {followed: links.length, missed};
})()
"""

# Starts every model viewer, as a reader presses its button.
START = """
(() => { const b = [...document.querySelectorAll('.reader-model-start')]; b.forEach((x) => x.click()); return b.length; })()
"""

# How many pixels of each viewer's canvas differ from its background (the colour of its corner).
DRAWN = """
(() => [...document.querySelectorAll('figure.reader-model')].map((figure) => {
  const canvas = figure.querySelector('canvas');
  if (!canvas || !canvas.width || !canvas.height) return {ready: figure.dataset.modelReady === 'true', drawn: 0};
  const copy = document.createElement('canvas');
  copy.width = canvas.width; copy.height = canvas.height;
  const context = copy.getContext('2d');
  context.drawImage(canvas, 0, 0);
  const data = context.getImageData(0, 0, copy.width, copy.height).data;
  let drawn = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (Math.max(Math.abs(data[i] - data[0]), Math.abs(data[i + 1] - data[1]), Math.abs(data[i + 2] - data[2]),
                 Math.abs(data[i + 3] - data[3])) > 24) drawn++;
  }
  return {ready: figure.dataset.modelReady === 'true', drawn};
}))()
"""


# How each map caption is laid out: a title and a credit must not run together on one line.
CAPTIONS = """
(() => [...document.querySelectorAll('figure.reader-map figcaption')].map((caption) => {
  const title = caption.querySelector('strong'), credit = caption.querySelector('span');
  const apart = title && credit ? credit.getBoundingClientRect().top - title.getBoundingClientRect().bottom : null;
  return {display: getComputedStyle(caption).display, apart};
}))()
"""


def console_messages(events):
    """Every console message, uncaught exception and log entry among the page's protocol events."""
    console = []
    for event in events:
        method, params = event.get("method"), event.get("params", {})
        if method == "Runtime.consoleAPICalled":
            console.append(params["type"] + ": " + " ".join(str(a.get("value", a.get("description", "")))
                                                           for a in params.get("args", [])))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            console.append("exception: " + details.get("exception", {}).get("description", details.get("text", "")))
        elif method == "Log.entryAdded":
            entry = params["entry"]
            console.append(entry["level"] + " " + entry["source"] + ": " + entry["text"])
    return console


def judge_in_browser(reader, screenshot):
    verdict = {}
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(profile)
        try:
            targets = browser.send("Target.getTargets", session=False)["targetInfos"]
            page = next(t for t in targets if t["type"] == "page")
            browser.session = browser.send("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True},
                                           session=False)["sessionId"]
            for domain in ("Runtime", "Log", "Page"):
                browser.send(domain + ".enable")
            browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})
            browser.send("Emulation.setDeviceMetricsOverride",
                         {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False})
            browser.events.clear()
            browser.send("Page.navigate", {"url": "file://" + reader})
            browser.wait_event("Page.loadEventFired", time.monotonic() + 60)
            dom = browser.evaluate("document.documentElement.outerHTML")
            verdict["links"] = dom
            verdict["captions"] = browser.evaluate(CAPTIONS)
            verdict["follow"] = browser.evaluate(FOLLOW)
            browser.evaluate("location.hash = ''; window.scrollTo(0, 0)")
            verdict["started"] = browser.evaluate(START)
            deadline = time.monotonic() + 60
            while True:
                models = browser.evaluate(DRAWN)
                if all(m["ready"] for m in models) or time.monotonic() > deadline:
                    break
                time.sleep(0.2)
            # One more frame after ready, then the pixels and the picture of the first viewer.
            browser.evaluate("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))")
            verdict["models"] = browser.evaluate(DRAWN)
            browser.evaluate("document.querySelector('figure.reader-model')?.scrollIntoView({block: 'center'})")
            browser.evaluate("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))")
            shot = browser.send("Page.captureScreenshot", {"format": "png"})
            with open(screenshot, "wb") as out:
                out.write(base64.b64decode(shot["data"]))
            verdict["violations"] = browser.evaluate("window.__violations")
        finally:
            browser.close()
        verdict["console"] = console_messages(browser.events)
    return verdict


def main():
    reader = os.path.abspath(sys.argv[1])
    screenshot = os.path.abspath(sys.argv[2])
    seen = judge_in_browser(reader, screenshot)
    parser = Links()
    parser.feed(seen.pop("links"))
    reached, frontier = set(), ["top", "contents"]
    while frontier:
        scope = frontier.pop()
        for origin, target in parser.links:
            if origin == scope and target not in reached and target in parser.ids:
                reached.add(target)
                frontier.append(target)
    with open(reader, "rb") as source:
        document = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False)
        document.parse(source.read(), transport_encoding="utf-8")
    errors = ["line %d col %d: %s %s" % (line, col, code, json.dumps(data)) for (line, col), code, data in document.errors]
    print(json.dumps({
        "console": seen["console"],
        "violations": seen["violations"],
        "articles": len(parser.articles),
        "unreachable": [a for a in parser.articles if a not in reached],
        "brokenLinks": sorted({t for _, t in parser.links if t not in parser.ids}),
        "followed": seen["follow"]["followed"],
        "notFollowed": seen["follow"]["missed"],
        "outside": parser.outside,
        "modelsStarted": seen["started"],
        "models": seen["models"],
        "mapCaptions": seen["captions"],
        "html5lib": errors,
        "screenshot": screenshot,
    }))


if __name__ == "__main__":
    main()
