#!/usr/bin/env python3
"""Writes the web-font catalogue the program carries (src/fonts/data/google_fonts_catalogue.json)
from the family list of the npm package google-fonts-complete (CC0), pinned in
resources/fonts/package.json: family, category and the styles Sorvel can embed. Families
offering none of those styles are left out.

Display order: the package carries no popularity, so the order is the one the catalogue is
known to have where it is known: it opens with the most used families (LEADING, in that order),
ends with the handwriting families of the Playwrite group, and lists the rest alphabetically
between them. A leading family the package does not carry is skipped.

usage: make_web_font_catalogue.py API_RESPONSE_JSON OUTPUT_JSON
"""
import json
import sys

CATEGORY = {"sans-serif": "Sans Serif", "serif": "Serif", "display": "Display",
            "handwriting": "Handwriting", "monospace": "Monospace"}
STYLES = ["regular", "700", "italic", "700italic"]
LEADING = ["Roboto", "Open Sans", "Google Sans", "Inter", "Montserrat", "Poppins", "Lato"]


def display_order(entry):
    family = entry["family"]
    if family in LEADING:
        return (0, LEADING.index(family), "")
    if family.startswith("Playwrite") and entry["category"] == "Handwriting":
        return (2, 0, family)
    return (1, 0, family)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        families = json.load(f)
    entries = []
    for family in families:
        variants = [v for v in STYLES if v in family["variants"]]
        if variants and family["category"] in CATEGORY:
            entries.append({"family": family["family"], "category": CATEGORY[family["category"]],
                            "variants": variants})
    entries.sort(key=display_order)
    with open(sys.argv[2], "w", encoding="utf-8", newline="") as f:
        f.write(json.dumps(entries, ensure_ascii=False, separators=(",", ":")))


if __name__ == "__main__":
    main()
