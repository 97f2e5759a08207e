#!/usr/bin/env python3
"""Recomputes an entry change's review revision from the review the front end received, the
request it was prepared with and the files the apply wrote: the SHA-256 of one JSON array written
with two-space indentation, objects in the order they were given. Exits 0 when it equals the
review's own. Usage: review_revision.py REVIEW REQUEST WORLD"""
import hashlib
import json
import os
import sys


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        review = json.load(f)
    with open(sys.argv[2], encoding="utf-8") as f:
        request = json.load(f)
    files = [["world", "world.json", digest(sys.argv[3])]]
    for m in review["manuscripts"]:
        if m["references"]:
            files.append([m["owner"], m["path"], digest(os.path.join(m["projectPath"], m["path"]))])
    document = [review["sourceRevision"], request, review["preparedAt"], review["world"],
                review["manuscripts"], files]
    text = json.dumps(document, indent=2, ensure_ascii=False)
    revision = hashlib.sha256(text.encode("utf-8")).hexdigest()
    if revision != review["revision"]:
        print(f"recomputed {revision}, review says {review['revision']}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
