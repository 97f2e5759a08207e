#!/usr/bin/env python3
"""Opens a reader file in headless Chromium with no network and judges it.

Prints one JSON object: the console messages Chromium logged (errors and policy refusals among
them), whether the search script ran (it unhides the search section, so it also proves the
policy admitted it by its digest), the articles that the links of the page do not reach when
followed from the top of the page, any address outside the file, and what the page draws: its
maps with their pins and routes, its timelines' events and its boards. With a second argument it
also writes a 1280x800 screenshot there.
"""
import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile


def chromium(args, profile):
    base = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--user-data-dir=" + profile, "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--enable-logging=stderr", "--v=0", "--virtual-time-budget=3000"]
    return subprocess.run(base + args, capture_output=True, text=True, timeout=120)


# Elements that never hold others (and have no end tag in HTML); SVG shapes close themselves.
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids = {}          # id -> index of the element that carries it
        self.links = []        # (index of the link, target id)
        self.articles = []
        self.outside = []
        self.search_hidden = None
        self.count = 0
        self.within_tags = []  # the open elements' tags, beside `within`
        self.stack = []        # ids of the open elements that carry one, innermost last
        self.drawn = {"maps": 0, "pins": 0, "routes": 0, "timelineEvents": 0, "boards": 0}
        self.within = []       # the drawing each open element lies in ("map", "timeline" or None)

    def handle_starttag(self, tag, attrs):
        self.count += 1
        a = dict(attrs)
        classes = (a.get("class") or "").split()
        inside = self.within[-1] if self.within else None
        if tag == "figure" and "reader-map" in classes:
            self.drawn["maps"] += 1
            inside = "map"
        elif tag == "figure" and "reader-canvas" in classes:
            self.drawn["boards"] += 1
        elif tag == "ol" and "reader-timeline" in classes:
            inside = "timeline"
        elif inside == "map" and tag == "circle":
            self.drawn["pins"] += 1
        elif inside == "map" and tag == "polyline":
            self.drawn["routes"] += 1
        elif inside == "timeline" and tag == "li" and self.within_tags[-1] == "ol":
            self.drawn["timelineEvents"] += 1
        if tag not in VOID:
            self.within.append(inside)
            self.within_tags.append(tag)
        if "id" in a:
            self.ids[a["id"]] = self.count
        if tag == "article":
            self.articles.append(a.get("id"))
        if a.get("id") == "reader-search":
            self.search_hidden = "hidden" in a
        for key in ("href", "src", "action", "poster", "data"):
            value = a.get(key) or ""
            if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", value) and not value.startswith("data:"):
                self.outside.append(value)
        if tag == "a" and (a.get("href") or "").startswith("#"):
            self.links.append((self.current_scope(), a["href"][1:]))
        if tag in ("article", "header", "div", "section", "main") and "id" in a:
            self.stack.append((tag, a["id"]))
        elif tag in ("article", "header", "div", "section", "main"):
            self.stack.append((tag, None))

    def handle_endtag(self, tag):
        if tag in self.within_tags:
            at = len(self.within_tags) - 1 - self.within_tags[::-1].index(tag)
            del self.within[at:]
            del self.within_tags[at:]
        for i in range(len(self.stack) - 1, -1, -1):
            if self.stack[i][0] == tag:
                del self.stack[i:]
                break

    def current_scope(self):
        for tag, ident in reversed(self.stack):
            if ident is not None:
                return ident
        return "top"


def main():
    reader = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as profile:
        run = chromium(["--dump-dom", "file://" + reader], profile)
        if len(sys.argv) > 2:
            chromium(["--window-size=1280,800", "--screenshot=" + os.path.abspath(sys.argv[2]),
                      "file://" + reader], profile)
    console = [line for line in run.stderr.splitlines() if "CONSOLE" in line or "Refused" in line
               or "Content Security Policy" in line or "Uncaught" in line]
    parser = Links()
    parser.feed(run.stdout)
    # Follow the links from the top of the page (the header and its contents list), then from
    # every element reached: an article is reachable when some chain of links leads to it.
    reached, frontier = set(), ["top", "contents"]
    while frontier:
        scope = frontier.pop()
        for origin, target in parser.links:
            if origin == scope and target not in reached and target in parser.ids:
                reached.add(target)
                frontier.append(target)
    broken = sorted({t for _, t in parser.links if t not in parser.ids})
    print(json.dumps({
        "chromium": run.returncode,
        "domBytes": len(run.stdout),
        "console": console,
        "searchRan": parser.search_hidden is False,
        "articles": len(parser.articles),
        "unreachable": [a for a in parser.articles if a not in reached],
        "brokenLinks": broken,
        "outside": parser.outside,
        "drawn": parser.drawn,
    }))


if __name__ == "__main__":
    main()
