"""Usage: notion_csv_records.py CASES

CASES is a JSON list of CSV texts. Prints, as JSON, the records Python's csv module reads from
each (blank lines skipped), one list of records per text."""
import csv
import io
import json
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    texts = json.load(f)
print(json.dumps([[row for row in csv.reader(io.StringIO(text, newline=""), strict=True) if row] for text in texts]))
