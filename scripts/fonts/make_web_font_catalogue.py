#!/usr/bin/env python3
"""Writes the web-font catalogue the program carries (src/fonts/data/google_fonts_catalogue.json)
from the family list of the npm package google-fonts-complete (CC0), pinned in
resources/fonts/package.json: family, category and the styles Sorvel can embed, in the
package's (alphabetical) order. Families offering none of those styles are left out.

usage: make_web_font_catalogue.py API_RESPONSE_JSON OUTPUT_JSON
"""
import json
import sys

CATEGORY = {"sans-serif": "Sans Serif", "serif": "Serif", "display": "Display",
            "handwriting": "Handwriting", "monospace": "Monospace"}
STYLES = ["regular", "700", "italic", "700italic"]


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        families = json.load(f)
    entries = []
    for family in families:
        variants = [v for v in STYLES if v in family["variants"]]
        if variants and family["category"] in CATEGORY:
            entries.append({"family": family["family"], "category": CATEGORY[family["category"]],
                            "variants": variants})
    with open(sys.argv[2], "w", encoding="utf-8", newline="") as f:
        f.write(json.dumps(entries, ensure_ascii=False, separators=(",", ":")))


if __name__ == "__main__":
    main()
