"""Writes a version-2 book archive of a branch folder, as the archive writer lays it out:
mimetype, ARCHIVE.json, project/ (the working copy), branch/ (branch.json and the base), a readme.
A mode other than "good" spoils it on purpose; modes joined by "+" spoil it in several ways.

Usage: make_branch_archive.py BRANCH_FOLDER OUT.zip MODE
"""
import hashlib
import json
import os
import stat
import sys
import zipfile

branch, out, mode = sys.argv[1], sys.argv[2], sys.argv[3]
modes = set(mode.split("+"))

entries = []  # (name, bytes, listed bytes or None)


def add_tree(folder, prefix):
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder).replace(os.sep, "/")
            with open(path, "rb") as f:
                entries.append((prefix + rel, f.read()))


add_tree(os.path.join(branch, "Working.bookproj"), "project/")
# Written on another computer: its paths of the canon mean nothing here.
with open(os.path.join(branch, "branch.json"), "rb") as f:
    record = json.load(f)
record["baseProjectPath"] = "/elsewhere/Winter"
record["baseWorldFile"] = "/elsewhere/Winter/world.json"
if "name-tab" in modes:
    record["identity"]["name"] += "\t"
elif "name-blank" in modes:
    record["identity"]["name"] = " \u3000 "
elif "name-121" in modes:
    record["identity"]["name"] = "\u00e9" * 121
record_text = json.dumps(record, indent=2)
if "snapshot-repeated-key" in modes:
    record_text = '{"version": 1, ' + record_text[1:]
entries.append(("branch/branch.json", record_text.encode()))
add_tree(os.path.join(branch, "base"), "branch/base/")
entries.append(("README.txt", b"A book archive.\n"))

links = set()
if "climb" in modes:
    entries.append(("project/../../x", b"x"))
elif "absolute" in modes:
    entries.append(("/tmp/x", b"x"))
elif "drive" in modes:
    entries.append(("C:/x", b"x"))
elif "dot-segment" in modes:
    entries.append(("project/./x", b"x"))
elif "symlink" in modes:
    entries.append(("project/link", b"/etc/passwd"))
    links.add("project/link")
elif "many" in modes:
    entries.extend(("project/n/%d" % i, b"") for i in range(100_001))
elif "bomb" in modes:
    entries.append(("project/bomb.txt", bytes(40 * 1024 * 1024)))
elif "duplicate" in modes:
    entries.append(entries[0])
elif "cp437" in modes:
    entries.append(("project/caf\u00e9.txt", b"cafe"))
elif "folder" in modes:
    entries.append(("project/sub/", b""))
elif "backslash" in modes:
    entries.append(("project\\x", b"x"))

inventory = {
    "format": "sorvel-archive",
    "formatVersion": 1 if "version1" in modes else 2,
    "specPath": "SPEC.md",
    "createdAt": "2026-01-01T00:00:00+00:00",
    "generator": {"app": "test", "version": "1"},
    "book": {"title": "T", "author": "A", "language": "en", "words": 3},
    "entries": [{"path": n, "bytes": len(b),
                 "sha256": hashlib.sha256(b).hexdigest().upper() if "upper-hash" in modes else hashlib.sha256(b).hexdigest()}
                for n, b in entries],
    "excluded": [],
    "gaps": [],
}
if "format-other" in modes:
    inventory["format"] = "other-archive"
if "hash-63" in modes:
    inventory["entries"][0]["sha256"] = inventory["entries"][0]["sha256"][:63]
if "flipped" in modes:
    # The inventory describes the true bytes; the stored file has one byte changed.
    name, data = entries[0]
    entries[0] = (name, bytes([data[0] ^ 1]) + data[1:])

# The ZIP headers of the first entry declare one byte fewer or one more than its stream holds.
# The inventory lists the declared size and the checksum is that of the true bytes, so only the
# count of what is read tells.
declared = None
if "stream-longer" in modes or "stream-shorter" in modes:
    declared = len(entries[0][1]) + (1 if "stream-shorter" in modes else -1)
    inventory["entries"][0]["bytes"] = declared
elif "listed-longer" in modes:
    inventory["entries"][0]["bytes"] += 1

inventory_text = json.dumps(inventory)
if "repeated-key" in modes:
    inventory_text = '{"format": "sorvel-archive", ' + inventory_text[1:]
elif "deep" in modes:
    # A key the inventory does not name, holding 200 nested arrays.
    inventory_text = '{"extra": ' + "[" * 200 + "]" * 200 + ", " + inventory_text[1:]

class Cp437Info(zipfile.ZipInfo):
    """A name stored in code page 437, with flag bit 11 (UTF-8) clear, as older tools write."""

    def _encodeFilenameFlags(self):
        return self.filename.encode("cp437"), self.flag_bits & ~0x800


mimetype = b"application/x-sorvel-archive" + (b"\n" if "mimetype-newline" in modes else b"")
if "mimetype-long" in modes:
    mimetype += b" " * 100
elif "mimetype-binary" in modes:
    mimetype = b"\xff" * 150
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    first = [lambda: z.writestr(zipfile.ZipInfo("mimetype"), mimetype, zipfile.ZIP_STORED),
             lambda: z.writestr("ARCHIVE.json", inventory_text)]
    if "no-mimetype" in modes:
        first = first[1:]
    elif "no-inventory" in modes:
        first = first[:1]
    for write in reversed(first) if "swapped" in modes else first:
        write()
    for name, data in entries:
        info = Cp437Info(name) if "cp437" in modes and not name.isascii() else zipfile.ZipInfo(name)
        info.compress_type = zipfile.ZIP_BZIP2 if "bzip2" in modes and name == "README.txt" else zipfile.ZIP_DEFLATED
        if name in links:
            info.create_system = 3
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
        elif "dos-mode-bits" in modes and name == "README.txt":
            # Written on a DOS host: the upper half of the attributes is no Unix mode.
            info.create_system = 0
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
        z.writestr(info, data)
    if "unlisted" in modes:
        z.writestr("project/unlisted.txt", b"u")


def patch_first_entry(local_at, directory_at, change):
    """Changes one 32-bit field of the first entry in its local header and in the directory."""
    encoded = entries[0][0].encode()
    with open(out, "r+b") as f:
        raw = bytearray(f.read())
        # Local headers: name length at 26, name at 30; the directory's: name length at 28, name at 46.
        for signature, field_at, length_at, name_at in ((b"PK\x03\x04", local_at, 26, 30),
                                                       (b"PK\x01\x02", directory_at, 28, 46)):
            at = raw.find(signature)
            while at >= 0:
                length = int.from_bytes(raw[at + length_at:at + length_at + 2], "little")
                if raw[at + name_at:at + name_at + length] == encoded:
                    value = int.from_bytes(raw[at + field_at:at + field_at + 4], "little")
                    raw[at + field_at:at + field_at + 4] = change(value).to_bytes(4, "little")
                    break
                at = raw.find(signature, at + 4)
        f.seek(0)
        f.write(raw)


if declared is not None:
    patch_first_entry(22, 24, lambda size: declared)
if "crc" in modes:
    patch_first_entry(14, 16, lambda crc: crc ^ 1)
