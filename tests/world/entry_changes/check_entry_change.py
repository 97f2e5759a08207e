#!/usr/bin/env python3
"""Judges an applied entry merge or deletion from the files: every rewrite's JSON Pointer names a
place of the written World that now holds what the review said, and the changed identity is left
only at the places the review listed as kept. Usage: check_entry_change.py REVIEW WORLD OLD_ID NEW_ID"""
import json
import re
import sys


def resolve(doc, pointer):
    at = doc
    if pointer == "":
        return True, at
    for token in pointer[1:].split("/"):
        token = token.replace("~1", "/").replace("~0", "~")
        if isinstance(at, dict) and token in at:
            at = at[token]
        elif isinstance(at, list) and token.isdigit() and int(token) < len(at):
            at = at[int(token)]
        else:
            return False, None
    return True, at


def places(doc, wanted, pointer=""):
    if isinstance(doc, str) and doc == wanted:
        yield pointer
    elif isinstance(doc, list):
        for i, v in enumerate(doc):
            yield from places(v, wanted, f"{pointer}/{i}")
    elif isinstance(doc, dict):
        for k, v in doc.items():
            token = k.replace("~", "~0").replace("/", "~1")
            if k == wanted:
                yield f"{pointer}/{token}"
            yield from places(v, wanted, f"{pointer}/{token}")


def main():
    review = json.load(open(sys.argv[1]))
    world = json.load(open(sys.argv[2]))
    old, new = sys.argv[3], sys.argv[4]
    problems = []
    for rewrite in review["world"]["rewrites"]:
        found, value = resolve(world, rewrite["path"])
        if "span" in rewrite:
            if not found or not isinstance(value, str):
                problems.append(f"{rewrite['path']}: the text is gone")
            elif re.search(rf"\[\[{re.escape(old)}[|\]]", re.sub(r"`[^`]*`", "", value)):  # a code span never links
                problems.append(f"{rewrite['path']}: still links {old}")
            elif new and not (f"[[{new}|{rewrite['span']['label']}]]" in value or
                              (not rewrite["span"]["label"] and f"[[{new}]]" in value)):
                problems.append(f"{rewrite['path']}: no link to {new}")
        elif new and isinstance(value, str) and rewrite["path"].split("/")[-1] not in ("archived",):
            if value != rewrite["to"]:
                problems.append(f"{rewrite['path']}: holds {value!r}, not {rewrite['to']!r}")
        elif not new and found and value == old:
            problems.append(f"{rewrite['path']}: still holds {old}")
    kept = {r["path"] for r in review["world"].get("retained", [])}
    for pointer in places(world, old):
        if pointer not in kept:
            problems.append(f"{pointer}: still names {old}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
