"""Prints the JSON Pointers (RFC 6901) of the keys a World fixture holds that the World model
does not know: by the fixtures' own convention every such key starts with "x-", and the root may
carry "experimentalBranch". A skipped key's value is not looked into, and nothing inside the
World-building data is a skipped key (it is kept whole). One pointer a line, in byte order."""
import json
import sys


def escape(key):
    return key.replace("~", "~0").replace("/", "~1")


def walk(value, pointer, out, root):
    if isinstance(value, dict):
        for key, inner in value.items():
            here = pointer + "/" + escape(key)
            if root and key == "worldBuilding":
                continue
            if key.startswith("x-") or (root and key == "experimentalBranch"):
                out.append(here)
                continue
            walk(inner, here, out, False)
    elif isinstance(value, list):
        for index, inner in enumerate(value):
            walk(inner, pointer + "/" + str(index), out, False)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        world = json.load(f)
    out = []
    walk(world, "", out, True)
    sys.stdout.write("".join(p + "\n" for p in sorted(set(out), key=lambda p: p.encode("utf-8"))))


main()
