"""Reads an editable Markdown export as an author's tools would and edits it as an author would.

Usage: edit_markdown_export.py ZIP FOLDER

Every Markdown file of the ZIP must be YAML front matter (PyYAML) followed by a body that
cmark-gfm reads as CommonMark. The files are unpacked into FOLDER and edited there: the text of
Ann's body changed, a link to the Keep added to Bo's body, the Keep's heading renamed, a new note
for Mira added and the note of the entry "!!!" deleted. Prints a JSON report.
"""
import json
import os
import subprocess
import sys
import zipfile

import yaml

archive, folder = sys.argv[1], sys.argv[2]
problems = []
notes = {}
with zipfile.ZipFile(archive) as z:
    z.extractall(folder)
    names = z.namelist()
for name in names:
    if not name.endswith(".md"):
        continue
    text = open(os.path.join(folder, name), encoding="utf-8", newline="").read()
    if not text.startswith("---\n"):
        problems.append(name + ": no front matter")
        continue
    end = text.index("\n---\n", 3)
    try:
        front = yaml.safe_load(text[4:end + 1])
    except yaml.YAMLError as error:
        problems.append(name + ": " + str(error))
        continue
    body = text[end + 5:]
    run = subprocess.run(["cmark-gfm", "--sourcepos"], input=body.encode(), capture_output=True)
    if run.returncode != 0:
        problems.append(name + ": cmark-gfm failed")
    notes[front["id"]] = (name, front, body)


def rewrite(entry_id, change):
    name, front, body = notes[entry_id]
    path = os.path.join(folder, name)
    text = open(path, encoding="utf-8", newline="").read()
    new_text = change(text)
    if new_text == text:
        problems.append(name + ": the edit changed nothing")
    open(path, "w", encoding="utf-8", newline="").write(new_text)


keep_stem = notes["keep"][0][:-3]
ann_stem = notes["ann"][0][:-3]
rewrite("ann", lambda t: t.replace("& left.", "& left early."))
rewrite("bo", lambda t: t + "\n\nBo guards [[" + keep_stem + "|the Keep]].\n")
rewrite("keep", lambda t: t.replace("# A heading in the body", "# The renamed heading"))
with open(os.path.join(folder, "Mira.md"), "w", encoding="utf-8") as note:
    note.write("---\nkind: person\nname: Mira\nparent: " + ann_stem + ".md\n---\nMira sails from [[" + keep_stem +
               "|the Keep]].\n")
os.remove(os.path.join(folder, notes["punct"][0]))
print(json.dumps({"problems": problems, "notes": len(notes), "files": len(names),
                  "pictures": sorted(n for n in names if not n.endswith(".md"))}))
