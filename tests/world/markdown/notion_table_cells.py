"""Usage: notion_table_cells.py CSV TABLE

Prints "same" when the Markdown table in TABLE, its cells read back as a Markdown reader shows
them (backslash escapes removed, then read as JSON string literals), holds exactly the records
Python's csv module reads from CSV; otherwise prints both."""
import csv
import json
import re
import sys

with open(sys.argv[1], newline="", encoding="utf-8-sig") as f:
    records = [row for row in csv.reader(f) if row]
with open(sys.argv[2], encoding="utf-8") as f:
    lines = f.read().split("\n")

shown = []
for number, line in enumerate(lines):
    if not line or number == 1:  # the delimiter row
        continue
    assert line.startswith("| ") and line.endswith(" |"), line
    unescaped = re.sub(r"\\([!-/:-@\[-`{-~])", r"\1", line[2:-2])
    shown.append(json.loads("[" + unescaped.replace('" | "', '", "') + "]"))

print("same" if shown == records else f"csv: {records!r}\ntable: {shown!r}")
