#!/usr/bin/env python3
"""Writes Jane Austen's "Pride and Prejudice" (public domain) as novel.md, for pandoc and the
importer, and novel.tex, for one LuaLaTeX pass, into FOLDER.

    bench/novel/pride_and_prejudice.py RDATA_RDB FACE FOLDER

RDATA_RDB is data/Rdata.rdb of Debian's r-cran-janeaustenr: R's lazy-load database of the six
novels, each a character vector of the Project Gutenberg text's lines, zlib-compressed behind a
four-byte length. FACE is the book's body face (Gelasio), so that LuaLaTeX sets the same letters.
"""
import re
import struct
import sys
import zlib
from pathlib import Path


def novels(rdb):
    """Yields each novel of the database as its list of lines."""
    at = 0
    while at < len(rdb):
        inflate = zlib.decompressobj()
        raw = inflate.decompress(rdb[at + 4:])
        at = len(rdb) - len(inflate.unused_data)
        # XDR version 3: "X\n", three integers, the native encoding's name, then the vector.
        p = 14
        p += 4 + struct.unpack(">i", raw[p:p + 4])[0]
        _, count = struct.unpack(">ii", raw[p:p + 8])
        p += 8
        lines = []
        for _ in range(count):
            _, size = struct.unpack(">ii", raw[p:p + 8])
            p += 8
            lines.append(raw[p:p + max(size, 0)].decode("utf-8"))
            p += max(size, 0)
        yield lines


def chapters(lines):
    """The chapters as (title, paragraphs), each paragraph one line of text."""
    found, paragraph = [], []

    def close():
        if paragraph and found:
            found[-1][1].append(" ".join(paragraph))
        paragraph.clear()

    for line in lines:
        line = line.strip()
        if re.fullmatch(r"Chapter \d+", line):
            close()
            found.append((line, []))
        elif line:
            paragraph.append(line)
        else:
            close()
    close()
    return found


def markdown(book):
    out = ["% Pride and Prejudice\n% Jane Austen\n"]
    for title, paragraphs in book:
        out.append(f"\n# {title}\n")
        out.extend("\n" + re.sub(r"_([^_]+)_", r"*\1*", p) + "\n" for p in paragraphs)
    return "".join(out)


def latex(book, face):
    # The book class at the sample design's trim and margins (which the imported book is given),
    # in its body face at 11 on 15.95 points.
    out = [
        "\\documentclass[11pt]{book}\n",
        "\\usepackage[paperwidth=5.5in,paperheight=8.5in,top=0.875in,bottom=0.875in,inner=0.875in,outer=0.625in]{geometry}\n",
        "\\renewcommand\\normalsize{\\fontsize{11}{15.95}\\selectfont}\n",
        "\\DeclareFontFamily{TU}{bookface}{}\n",
        f'\\DeclareFontShape{{TU}}{{bookface}}{{m}}{{n}}{{<-> "[{face}]"}}{{}}\n',
        "\\renewcommand\\rmdefault{bookface}\n\\renewcommand\\encodingdefault{TU}\n",
        "\\begin{document}\n",
    ]
    special = str.maketrans({c: "\\" + c for c in "&%$#{}"})
    for title, paragraphs in book:
        out.append(f"\\chapter*{{{title}}}\n")
        out.extend(re.sub(r"_([^_]+)_", r"\\emph{\1}", p.translate(special)) + "\n\n" for p in paragraphs)
    out.append("\\end{document}\n")
    return "".join(out)


def main():
    if len(sys.argv) != 4:
        sys.exit("Usage: pride_and_prejudice.py RDATA_RDB FACE FOLDER")
    rdb, face, folder = Path(sys.argv[1]).read_bytes(), sys.argv[2], Path(sys.argv[3])
    lines = next((n for n in novels(rdb) if n and n[0] == "PRIDE AND PREJUDICE"), None)
    if lines is None:
        sys.exit("Pride and Prejudice is not in " + sys.argv[1])
    book = chapters(lines)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "novel.md").write_text(markdown(book), encoding="utf-8")
    (folder / "novel.tex").write_text(latex(book, face), encoding="utf-8")
    words = sum(len(p.split()) for _, ps in book for p in ps)
    print(f"{len(book)} chapters, {words} words", file=sys.stderr)


if __name__ == "__main__":
    main()
