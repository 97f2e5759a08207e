"""Judges a file as JSON written with two blanks of indentation.

Prints "ok" when the file parses and is exactly what Python writes for the same value with an
indentation of two (keys kept in their order); otherwise the first line that differs.
"""
import json
import sys

with open(sys.argv[1], encoding="utf-8") as handle:
    text = handle.read()
value = json.loads(text)
expected = json.dumps(value, indent=2, ensure_ascii=False)
if text.rstrip("\n") == expected:
    print("ok")
else:
    for number, (got, want) in enumerate(zip(text.splitlines(), expected.splitlines()), 1):
        if got != want:
            print(f"line {number}: {got!r} (Python writes {want!r})")
            break
    else:
        print("the line counts differ")
