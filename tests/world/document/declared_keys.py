"""Walks a World fixture by the declared records (the schema the oracle test writes from the
record tables, see declared_records.hpp), independently of the reader.

  declared_keys.py SCHEMA FIXTURE unknown     the JSON Pointers (RFC 6901) of the keys that no
                                              declared record of their place holds and that the
                                              record skips (a refusing record would fail the
                                              read), one a line, in byte order
  declared_keys.py SCHEMA FIXTURE positional  the fixture with every record written in its
                                              positional form (fields by declared position), a
                                              tagged choice as its tag then its fields

A skipped key's value is not looked into; nothing is reported inside a value a custom rule
reads unless that rule reports what it skips."""
import json
import sys


def escape(key):
    return key.replace("~", "~0").replace("/", "~1")


class Schema:
    def __init__(self, doc):
        self.types = doc["types"]
        self.root = doc["root"]

    def t(self, ref):
        return self.types[ref]

    def keys(self, record):
        """Field key -> field type id, flattened records' keys included."""
        out = {}
        for f in record["fields"]:
            if f["presence"] == "flatten":
                out.update(self.keys(self.t(f["type"])))
            else:
                out[f["key"]] = f["type"]
        return out

    def fits(self, value, ref):
        d = self.t(ref)
        kind = d["t"]
        if kind == "opt":
            return value is None or self.fits(value, d["e"])
        if kind == "bool":
            return isinstance(value, bool)
        if kind == "num":
            return isinstance(value, (int, float)) and not isinstance(value, bool)
        if kind == "text":
            return isinstance(value, str)
        if kind in ("list", "array"):
            return isinstance(value, list)
        if kind == "map":
            return isinstance(value, dict)
        if kind == "enum":
            return isinstance(value, (str, dict))
        if kind == "record":
            return isinstance(value, dict) or (isinstance(value, list) and d["positional"])
        return True


def walk(schema, value, ref, pointer, out):
    d = schema.t(ref)
    kind = d["t"]
    if kind == "opt":
        if value is not None:
            walk(schema, value, d["e"], pointer, out)
    elif kind in ("list", "array"):
        if isinstance(value, list):
            for i, v in enumerate(value):
                walk(schema, v, d["e"], pointer + "/" + str(i), out)
    elif kind == "map":
        if isinstance(value, dict):
            for k, v in value.items():
                walk(schema, v, d["e"], pointer + "/" + escape(k), out)
    elif kind == "record":
        walk_record(schema, value, d, pointer, out, None)
    elif kind == "tagged":
        if isinstance(value, dict) and value.get(d["tag"]) in d["words"]:
            alt = schema.t(d["alts"][d["words"].index(value[d["tag"]])])
            walk_record(schema, value, alt, pointer, out, d["tag"])
        elif isinstance(value, list) and value and value[0] in d["words"]:
            alt = schema.t(d["alts"][d["words"].index(value[0])])
            walk_record(schema, value[1:], alt, pointer, out, None, offset=1)
    elif kind == "untagged":
        for alt in d["alts"]:
            if schema.fits(value, alt):
                walk(schema, value, alt, pointer, out)
                break
    elif kind == "custom":
        if d["reporting"] and d["written_as"]:
            walk(schema, value, d["written_as"], pointer, out)


def walk_record(schema, value, record, pointer, out, tag, offset=0):
    if isinstance(value, dict):
        keys = schema.keys(record)
        for k, v in value.items():
            here = pointer + "/" + escape(k)
            if k == tag:
                continue
            if k in keys:
                walk(schema, v, keys[k], here, out)
            elif not record["refuse"]:
                out.append(here)
    elif isinstance(value, list):
        for i, v in enumerate(value[: len(record["fields"])]):
            walk(schema, v, record["fields"][i]["type"], pointer + "/" + str(i + offset), out)


def zero(schema, ref):
    kind = schema.t(ref)["t"]
    # A field its own rule reads stands, when left out, as the zero of the form it is written in.
    if kind == "custom" and schema.t(ref)["written_as"]:
        return zero(schema, schema.t(ref)["written_as"])
    return {"text": "", "list": [], "map": {}, "bool": False, "num": 0}.get(
        kind, schema.t(ref)["words"][0] if kind == "enum" else None
    )


def positional(schema, value, ref):
    d = schema.t(ref)
    kind = d["t"]
    if kind == "opt":
        return None if value is None else positional(schema, value, d["e"])
    if kind in ("list", "array"):
        return [positional(schema, v, d["e"]) for v in value] if isinstance(value, list) else value
    if kind == "map":
        return {k: positional(schema, v, d["e"]) for k, v in value.items()} if isinstance(value, dict) else value
    if kind == "record":
        return record_positional(schema, value, d, None)
    if kind == "tagged" and isinstance(value, dict) and value.get(d["tag"]) in d["words"]:
        alt = schema.t(d["alts"][d["words"].index(value[d["tag"]])])
        body = record_positional(schema, value, alt, d["tag"])
        return [value[d["tag"]]] + body if isinstance(body, list) else value
    if kind == "untagged":
        for alt in d["alts"]:
            if schema.fits(value, alt):
                return positional(schema, value, alt)
    if kind == "custom" and d["reporting"] and d["written_as"]:
        return positional(schema, value, d["written_as"])
    return value


def record_positional(schema, value, record, tag):
    fields = record["fields"]
    if isinstance(value, list):
        return [positional(schema, v, fields[i]["type"]) if i < len(fields) else v for i, v in enumerate(value)]
    if not isinstance(value, dict):
        return value
    if not record["positional"]:
        keys = schema.keys(record)
        return {k: positional(schema, v, keys[k]) if k in keys else v for k, v in value.items()}
    # Up to the last field given, and through every field that may not be missing at the end.
    last = -1
    for i, f in enumerate(fields):
        if f["key"] in value or f["presence"] in ("required", "optional"):
            last = i
    out = []
    for f in fields[: last + 1]:
        if f["key"] in value and f["key"] != tag:
            out.append(positional(schema, value[f["key"]], f["type"]))
        else:
            out.append(zero(schema, f["type"]))
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = Schema(json.load(f))
    with open(sys.argv[2], encoding="utf-8") as f:
        world = json.load(f)
    if sys.argv[3] == "unknown":
        out = []
        walk(schema, world, schema.root, "", out)
        sys.stdout.write("".join(p + "\n" for p in sorted(set(out), key=lambda p: p.encode("utf-8"))))
    else:
        sys.stdout.write(json.dumps(positional(schema, world, schema.root), ensure_ascii=False))


main()
