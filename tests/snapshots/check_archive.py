#!/usr/bin/env python3
"""Checks a book archive with Python's zipfile and by reading its headers directly.

Usage: check_archive.py ARCHIVE EXPECTED_DOS_TIME  (for example 09:15:58)
Prints one line of figures and exits non-zero on the first fault.
"""
import hashlib
import json
import struct
import sys
import zipfile

path, dos_time = sys.argv[1], sys.argv[2]
raw = open(path, "rb").read()
archive = zipfile.ZipFile(path)
infos = archive.infolist()
names = [i.filename for i in infos]
assert names[:4] == ["mimetype", "ARCHIVE.json", "README.txt", "SPEC.md"], names[:4]
assert archive.read("mimetype") == b"application/x-sorvel-archive"
inventory = json.loads(archive.read("ARCHIVE.json"))
assert archive.read("ARCHIVE.json").endswith(b"}\n")
assert [e["path"] for e in inventory["entries"]] == names[2:], "entries differ from the archive's order"
for entry in inventory["entries"]:
    data = archive.read(entry["path"])
    assert len(data) == entry["bytes"], entry["path"]
    assert hashlib.sha256(data).hexdigest() == entry["sha256"], entry["path"]
project = [n for n in names if n.startswith("project/")]
assert project == sorted(project, key=lambda n: n.encode()), "project entries are not sorted bytewise"
assert archive.testzip() is None

zip64_local = 0
for info in infos:
    assert info.compress_type == zipfile.ZIP_STORED, info.filename
    assert (info.flag_bits & 0x800 != 0) == (not info.filename.isascii()), info.filename
    assert "%02d:%02d:%02d" % info.date_time[3:] == dos_time, (info.filename, info.date_time)
    assert struct.unpack("<H", info.extra[:2])[0] == 0x0001, info.filename
    # The local header too: sizes 0xFFFFFFFF and the ZIP64 extra field first.
    local = raw[info.header_offset:info.header_offset + 30]
    sig, _, _, _, _, _, _, csize, usize, nlen, xlen = struct.unpack("<IHHHHHIIIHH", local)
    assert sig == 0x04034B50 and csize == usize == 0xFFFFFFFF, info.filename
    extra = raw[info.header_offset + 30 + nlen:info.header_offset + 30 + nlen + xlen]
    header_id, size, usize64, csize64 = struct.unpack("<HHQQ", extra[:20])
    assert header_id == 1 and usize64 == csize64 == info.file_size, info.filename
    zip64_local += 1
ends_plain = raw[-22:-18] == b"PK\x05\x06" and b"PK\x06\x06" not in raw[-200:]
assert ends_plain, "a small archive ends with the ordinary 22-byte trailer"
print("entries=%d sha256-checked=%d zip64-local=%d zip64-central=%d trailer=plain words=%d gaps=%d excluded=%d"
      % (len(infos), len(inventory["entries"]), zip64_local, len(infos), inventory["book"]["words"],
         len(inventory["gaps"]), len(inventory["excluded"])))
