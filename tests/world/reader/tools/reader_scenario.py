#!/usr/bin/env python3
"""Opens a reader file in headless Chromium with no network, driven over the DevTools protocol,
and runs a scenario on the loaded page as a reader would act on it.

Usage: reader_scenario.py READER.html SCENARIO.js

The scenario is one JavaScript expression (it may be a promise); it is evaluated by the protocol,
so the page's own policy does not apply to it. Prints one JSON object: "result", the scenario's
value, and "console", every console message and uncaught exception of the page.
"""
import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reader_devtools import Browser, console_messages  # noqa: E402


def main():
    reader = os.path.abspath(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as source:
        scenario = source.read()
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(profile)
        try:
            targets = browser.send("Target.getTargets", session=False)["targetInfos"]
            page = next(t for t in targets if t["type"] == "page")
            browser.session = browser.send("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True},
                                           session=False)["sessionId"]
            for domain in ("Runtime", "Log", "Page"):
                browser.send(domain + ".enable")
            browser.send("Emulation.setDeviceMetricsOverride",
                         {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False})
            browser.events.clear()
            browser.send("Page.navigate", {"url": "file://" + reader})
            browser.wait_event("Page.loadEventFired", time.monotonic() + 60)
            result = browser.evaluate(scenario)
        finally:
            browser.close()
    print(json.dumps({"result": result, "console": console_messages(browser.events)}))


if __name__ == "__main__":
    main()
