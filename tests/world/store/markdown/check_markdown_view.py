"""Judges the readable Markdown view of a World written into a folder beside its world.json.

Every page must be YAML front matter (read by PyYAML) followed by CommonMark (read by
cmark-gfm), its front matter must say what world.json says of the entry, every double-bracket
link must lead to a page (or name no entry of the World at all), and every linked picture must be
a file of the folder. Prints one JSON object: counts and the problems found.
"""
import json
import os
import re
import subprocess
import sys
import urllib.parse
import xml.etree.ElementTree as ET

import yaml

NS = "{http://commonmark.org/xml/1.0}"
LINK = re.compile(r"\[\[([^\]|]*)\|[^\]]*\]\]")


def commonmark_tree(text):
    run = subprocess.run(["cmark-gfm", "--to", "xml"], input=text.encode("utf-8"), capture_output=True, check=True)
    return ET.fromstring(run.stdout)


def node_text(node):
    parts = []
    for child in node.iter():
        if child.tag in (NS + "text", NS + "code"):
            parts.append(child.text or "")
        elif child.tag == NS + "softbreak":
            parts.append(" ")
    return "".join(parts)


def main(folder):
    world = json.load(open(os.path.join(folder, "world.json"), encoding="utf-8"))
    by_id = {}
    for entity in world["entities"]:
        by_id[entity["id"]] = entity
    problems, links, dangling, images, files = [], 0, [], 0, 0
    pages = ["README.md"] + ["entities/" + n for n in sorted(os.listdir(os.path.join(folder, "entities")))]
    stems = {p[len("entities/"):-3] for p in pages[1:]}
    for page in pages:
        files += 1
        name = os.path.basename(page)
        if len(name.encode("utf-8")) > 255:
            problems.append(f"{page}: file name of {len(name.encode('utf-8'))} bytes")
        text = open(os.path.join(folder, page), encoding="utf-8").read()
        body = text
        if page != "README.md":
            if not text.startswith("---\n"):
                problems.append(f"{page}: no front matter")
                continue
            end = text.index("\n---\n", 3)
            front = yaml.safe_load(text[4:end + 1])
            body = text[end + 5:]
            entity = by_id.get(front.get("id"))
            if entity is None:
                problems.append(f"{page}: front matter id {front.get('id')!r} is no entry")
                continue
            for key in ("id", "kind", "name"):
                if front.get(key) != entity.get(key, ""):
                    problems.append(f"{page}: {key} reads {front.get(key)!r}, not {entity.get(key)!r}")
            if front.get("aliases") != entity.get("aliases", []):
                problems.append(f"{page}: aliases read {front.get('aliases')!r}")
            for key in ("tags", "summary", "image", "parentId", "createdAt", "updatedAt"):
                stored = entity.get(key)
                if stored and front.get(key) != stored:
                    problems.append(f"{page}: {key} reads {front.get(key)!r}, not {stored!r}")
                if not stored and key in front:
                    problems.append(f"{page}: {key} stands for an empty value")
            if front.get("pinned", False) != entity.get("pinned", False):
                problems.append(f"{page}: pinned reads {front.get('pinned')!r}")
        tree = commonmark_tree(body)
        headings = [node_text(h) for h in tree.iter(NS + "heading") if h.get("level") == "1"]
        title = (world["name"] if page == "README.md" else by_id[front["id"]]["name"]).strip()
        if not headings or headings[0] != title:
            problems.append(f"{page}: first heading {headings[:1]!r}, not {title!r}")
        for target in LINK.findall(body):
            links += 1
            if target in stems:
                continue
            if target in by_id:
                problems.append(f"{page}: link to entry {target!r} not rewritten to its page")
            else:
                dangling.append(target)
        for image in tree.iter(NS + "image"):
            destination = urllib.parse.unquote(image.get("destination"))
            if re.match(r"^[a-z]+:", destination):
                continue
            images += 1
            path = os.path.normpath(os.path.join(folder, os.path.dirname(page), destination))
            if not os.path.isfile(path):
                problems.append(f"{page}: picture {destination!r} is not in the folder")
    print(json.dumps({"files": files, "links": links, "dangling": sorted(set(dangling)), "images": images,
                      "problems": problems}))


main(sys.argv[1])
