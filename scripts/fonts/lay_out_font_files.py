#!/usr/bin/env python3
"""Lays out the TrueType faces Sorvel ships, from the pinned npm font packages
(resources/fonts/package-lock.json), under OUT/resources/fonts/:

  curated/<Stem>-<Token>.ttf   the curated list (src/fonts/data/curated_fonts.json)
  builtin/<Stem>-<Token>.ttf   the built-in faces: Gelasio, Inter, Caveat, Source Code Pro, Work Sans
  licenses/<Stem>.txt          each family's licence text (SIL OFL 1.1)

usage: lay_out_font_files.py NODE_MODULES CURATED_JSON OUT
"""
import json
import os
import shutil
import sys

EXPO_FACE = {"Regular": "400Regular", "Bold": "700Bold", "Italic": "400Regular_Italic",
             "BoldItalic": "700Bold_Italic"}
BUILTIN = [("gelasio", "Gelasio", ["Regular", "Bold", "Italic", "BoldItalic"]),
           ("inter", "Inter", ["Regular", "Bold", "Italic", "BoldItalic"]),
           ("caveat", "Caveat", ["Regular"]),
           ("source-code-pro", "SourceCodePro", ["Regular", "Bold", "Italic", "BoldItalic"]),
           ("work-sans", "WorkSans", ["Regular", "Bold", "Italic", "BoldItalic"])]


def expo_face(modules, package, token):
    folder = os.path.join(modules, "@expo-google-fonts", package, EXPO_FACE[token])
    faces = [f for f in sorted(os.listdir(folder)) if f.endswith(".ttf")]
    if len(faces) != 1:
        sys.exit(f"lay_out_font_files: expected one face in {folder}")
    return os.path.join(folder, faces[0])


def copy_if_changed(source, target):
    if os.path.exists(target) and os.path.getsize(target) == os.path.getsize(source):
        with open(source, "rb") as a, open(target, "rb") as b:
            if a.read() == b.read():
                return
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copyfile(source, target)


def main():
    modules, curated_json, out = sys.argv[1:4]
    fonts = os.path.join(out, "resources", "fonts")
    with open(curated_json, encoding="utf-8") as f:
        curated = json.load(f)
    for family in curated:
        for face in family["faces"]:
            copy_if_changed(expo_face(modules, family["id"], face["token"]), os.path.join(out, face["file"]))
        stem = os.path.basename(family["faces"][0]["file"]).rsplit("-", 1)[0]
        copy_if_changed(os.path.join(modules, "@expo-google-fonts", family["id"], "LICENSE_FONT"),
                        os.path.join(fonts, "licenses", stem + ".txt"))
    for package, stem, tokens in BUILTIN:
        for token in tokens:
            copy_if_changed(expo_face(modules, package, token), os.path.join(fonts, "builtin", f"{stem}-{token}.ttf"))
        copy_if_changed(os.path.join(modules, "@expo-google-fonts", package, "LICENSE_FONT"),
                        os.path.join(fonts, "licenses", stem + ".txt"))


if __name__ == "__main__":
    main()
