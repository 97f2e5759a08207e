"""Walks two World files and prints, as JSON, every identity the copy shares with its original.

Every string under a key that holds an identity or names one (`id`, `from`, `to`, `parentId`,
`entityId`, `entryId`), at any depth, is collected from both Worlds; the answer lists the values
found in both. An independent copy into a World of its own must share none.
"""
import json
import sys

IDENTITY_KEYS = {"id", "from", "to", "parentId", "entityId", "entryId"}


def identities(value, found):
    if isinstance(value, dict):
        for key, member in value.items():
            if key in IDENTITY_KEYS and isinstance(member, str) and member:
                found.add(member)
            identities(member, found)
    elif isinstance(value, list):
        for member in value:
            identities(member, found)
    return found


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        source = json.load(f)
    with open(sys.argv[2], encoding="utf-8") as f:
        destination = json.load(f)
    # The destination's own World identity was never the source's; compare only its contents.
    destination = {k: v for k, v in destination.items() if k != "id"}
    source_ids = identities({k: v for k, v in source.items() if k != "id"}, set())
    shared = sorted(source_ids & identities(destination, set()))
    print(json.dumps({"shared": shared, "sourceIdentities": len(source_ids)}))


main()
