"""Reads an exported series bible back with cmark-gfm and with pandoc and compares what they read
with the bible the author wrote: the title, the horizon line, each section's heading and text,
and each picture's link to a file beside it. Prints one JSON object with the problems found.
"""
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = "{http://commonmark.org/xml/1.0}"


def plain(node):
    out = []
    for child in node.iter():
        if child.tag in (NS + "text", NS + "code"):
            out.append(child.text or "")
        elif child.tag == NS + "softbreak":
            out.append(" ")
        elif child.tag == NS + "linebreak":
            out.append("\n")
    return "".join(out)


def normalized(text):
    text = text.replace("\r\n", "\n").replace("\r", "\n").strip(" \t\n\ufeff")
    return re.sub(r"\n[ \t]*\n+", "\n\n", text)


def read_cmark(markdown):
    run = subprocess.run(["cmark-gfm", "--to", "xml"], input=markdown.encode("utf-8"), capture_output=True, check=True)
    tree = ET.fromstring(run.stdout)
    blocks = []
    for block in tree:
        tag = block.tag[len(NS):]
        if tag == "heading":
            blocks.append(("h" + block.get("level"), plain(block)))
        elif tag == "paragraph":
            pictures = [(i.get("destination"), plain(i)) for i in block.iter(NS + "image")]
            if pictures and len(list(block)) == 1:
                blocks.append(("img",) + pictures[0])
            else:
                blocks.append(("p", plain(block)))
        else:
            blocks.append((tag, plain(block)))
    return blocks


def pandoc_inlines(inlines):
    out = []
    for inline in inlines:
        t, c = inline["t"], inline.get("c")
        if t == "Str":
            out.append(c)
        elif t in ("Space", "SoftBreak"):
            out.append(" ")
        elif t == "LineBreak":
            out.append("\n")
        elif t == "Code":
            out.append(c[1])
        elif t in ("Emph", "Strong", "Strikeout", "Underline", "SmallCaps"):
            out.append(pandoc_inlines(c))
        elif t in ("Link", "Image"):
            out.append(pandoc_inlines(c[1]))
        else:
            out.append("<" + t + ">")
    return "".join(out)


def main(markdown_path, expected_path):
    expected = json.load(open(expected_path, encoding="utf-8"))
    markdown = open(markdown_path, encoding="utf-8").read()
    problems = []
    want = [("h1", expected["title"].replace("\n", " ")), ("p", normalized(expected["horizon"]))]
    for section in expected["sections"]:
        body = normalized(section["body"])
        if not body and not section.get("image"):
            continue
        want.append(("h2", section["title"].replace("\n", " ")))
        want.extend(("p", paragraph) for paragraph in body.split("\n\n") if body)
        if section.get("image"):
            want.append(("img", "bible-assets/" + section["image"]["sha256"] + ".png", section["image"]["alt"]))
    got = read_cmark(markdown)
    if got != want:
        problems.append({"cmark-gfm": got, "expected": want})
    for block in got:
        if block[0] == "img" and not os.path.isfile(os.path.join(os.path.dirname(markdown_path), block[1])):
            problems.append("picture missing: " + block[1])

    run = subprocess.run(["pandoc", "-f", "commonmark", "-t", "json"], input=markdown.encode("utf-8"),
                         capture_output=True, check=True)
    document = json.loads(run.stdout)
    headings = [(b["c"][0], pandoc_inlines(b["c"][2])) for b in document["blocks"] if b["t"] == "Header"]
    want_headings = [(int(k[0][1]), k[1]) for k in want if k[0] in ("h1", "h2")]
    if headings != want_headings:
        problems.append({"pandoc headings": headings, "expected": want_headings})
    pictures = []
    def walk(node):
        if isinstance(node, dict):
            if node.get("t") == "Image":
                pictures.append(node["c"][2][0])
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)
    walk(document["blocks"])
    want_pictures = [k[1] for k in want if k[0] == "img"]
    if pictures != want_pictures:
        problems.append({"pandoc pictures": pictures, "expected": want_pictures})
    print(json.dumps({"headings": len(headings), "pictures": len(pictures), "problems": problems}, ensure_ascii=False))


main(sys.argv[1], sys.argv[2])
