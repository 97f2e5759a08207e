#!/usr/bin/env python3
"""An outside judge of a World file's identities: walks world.json with the namespaces table the
program carries and lists the problems, then resolves every entry reference it knows of.

usage: identity_walk.py WORLD_JSON NAMESPACES_JSON
prints one JSON object: {"missing": [...], "duplicates": [...], "references": {pointer: id},
"unresolved": [pointer, ...]} where an unresolved reference names no entry or more than one."""
import json
import sys


def walk(value, path, location, field, missing, duplicates):
    if not isinstance(value, dict) or path[0] not in value:
        return
    here = location + "/" + path[0]
    nxt = value[path[0]]
    if len(path) == 1:
        if isinstance(nxt, list):
            seen = set()
            for i, record in enumerate(nxt):
                ident = record.get(field) if isinstance(record, dict) else None
                if not isinstance(ident, str) or not ident.strip():
                    missing.append(f"{here}/{i}/{field}")
                elif ident in seen:
                    duplicates.append(f"{here}: {ident}")
                else:
                    seen.add(ident)
        return
    if isinstance(nxt, list):
        for i, element in enumerate(nxt):
            walk(element, path[1:], f"{here}/{i}", field, missing, duplicates)
    else:
        walk(nxt, path[1:], here, field, missing, duplicates)


def references(world):
    found = {}
    for i, e in enumerate(world.get("entities", [])):
        if e.get("parentId"):
            found[f"/entities/{i}/parentId"] = e["parentId"]
    for n, r in enumerate(world.get("relations", [])):
        found[f"/relations/{n}/from"] = r["from"]
        found[f"/relations/{n}/to"] = r["to"]
    for n, ev in enumerate(world.get("events", [])):
        for j, ident in enumerate(ev.get("entities", [])):
            found[f"/events/{n}/entities/{j}"] = ident
    for m, mp in enumerate(world.get("maps", [])):
        for kind in ("pins", "regions", "routes"):
            for j, item in enumerate(mp.get(kind, [])):
                if item.get("entity"):
                    found[f"/maps/{m}/{kind}/{j}/entity"] = item["entity"]
    for b, board in enumerate(world.get("boards", [])):
        if board.get("entityId"):
            found[f"/boards/{b}/entityId"] = board["entityId"]
        for j, node in enumerate(board.get("nodes", [])):
            if node.get("entityId"):
                found[f"/boards/{b}/nodes/{j}/entityId"] = node["entityId"]
    return found


def main():
    world = json.load(open(sys.argv[1], encoding="utf-8"))
    table = json.load(open(sys.argv[2], encoding="utf-8"))
    missing, duplicates = [], []
    ident = world.get("id")
    if not isinstance(ident, str) or not ident.strip():
        missing.append("/id")
    for space in table:
        walk(world, space["path"], "", space["field"], missing, duplicates)
    refs = references(world)
    ids = [e.get("id") for e in world.get("entities", [])]
    unresolved = sorted(p for p, i in refs.items() if ids.count(i) != 1)
    print(json.dumps({"missing": sorted(set(missing)), "duplicates": sorted(set(duplicates)),
                      "references": refs, "unresolved": unresolved}))


main()
