/*
 * Holds the fixed texts that describe an archive to its reader: a short orientation, and a
 * technical description of the format with an optional preface for experimental branches. Each
 * call returns a fresh string and reads nothing of the book, so the same argument gives the same
 * bytes. The texts state facts about entry order, hashes and file names that nothing here checks,
 * so they have to change together with the code that writes the archive. They are raw literals, in
 * which everything between the delimiters is output, indentation, line breaks and the closing
 * newline included.
 */
#include "src/export/archive_writer/archive_texts.hpp"

namespace sorvel::exporting {

// The text starts directly after the opening parenthesis, because a line break there would put an
// empty line above the heading. It uses ASCII characters only, unlike the format description, so
// it reads the same in an editor that does not expect UTF-8. There is no parameter for a branch:
// the notice that the branch preface places in README.txt is not part of this string. The names
// under WHAT IS INSIDE also stand in the entry table of the description, so a renamed entry has to
// be changed in both.
std::string archive_readme_text() {
  return R"(START HERE
==========

This file is a Sorvel archive. It holds one book complete: the words, the
pictures, the page design, the author's notes and the history of how the
book was written.

You do not need the program that made it.

It is an ordinary ZIP archive. If your computer has not opened it, change
the end of its name to .zip and open it again. Nothing inside is compressed,
so most text editors show the words directly.

WHAT IS INSIDE

  manuscript/    The book in Markdown: the fastest way to read it.
  project/       The author's working folder, copied file for file:
                 pictures, typography and page setup, notes, and the
                 saved earlier versions.
  ARCHIVE.json   Every file with its size and a SHA-256 fingerprint, to
                 check that nothing was altered or damaged.
  SPEC.md        The complete technical description of the format,
                 written for someone who has never seen Sorvel.

WHAT IS NOT INSIDE

ARCHIVE.json ends with a list called "gaps" naming everything the archive
knows it lacks, with the reason. Typefaces are the usual one: licences
forbid passing a font on, so a typeface the author did not supply is named
but not carried. Any typeface will do; the words are unaffected.

IF YOU ONLY DO ONE THING

Open the manuscript folder and read the book.
)";
}

namespace {

// Describes only what version 2 adds and leans on the version-1 text for the rest, so it makes
// sense only when that text follows. The branch entries come after the project entries, which
// leaves the six rows of the version-1 entry table true as they stand. A branch whose id is b7,
// for example, is rebuilt as a folder b7 holding Working.bookproj, branch.json and base. The
// literal ends with a rule and an empty line, so that the heading of the description begins on a
// line of its own.
constexpr const char* kBranchPreface = R"(# Sorvel archive version 2: complete experimental branch

This archive uses `formatVersion` 2. The version-1 description below applies in full, except
for these additions; ordinary archives keep version 1 and its layout.

- After the sorted `project/` entries come the sorted `branch/` entries: "branch/branch.json",
  the branch record with both immutable revision hashes, the ids of the owning book and World,
  the base inventory and the canon paths of the machine that wrote it; and
  "branch/base/book/…" and "branch/base/world/…", the immutable base, byte for byte.
- Every added file is listed in `entries`.
- The working project under `project/` stays byte for byte. The generated branch notices belong
  only to the reading copy and README.txt.
- The current canon book and World are not included.
- To restore the branch in Sorvel: open the canon book the branch was made from, then choose
  World > Branches > Choose branch archive. Existing branches are never replaced. A version-1
  archive lacks the base needed for such a restore.
- An independent reader rebuilds the branch folder as a folder named by the branch identity's
  `id`, holding `Working.bookproj/` (from `project/`), "branch.json" and `base/`. Absolute paths
  stored in the branch record are never used as destinations.

---

)";

// Several figures follow from the formats named and must move with them. A SHA-256 hash has 256 /
// 4 = 64 hexadecimal digits and a 64-bit FNV-1a hash has 16; the MS-DOS year has seven bits, so
// 1980 + 127 gives 2107; the mimetype is 11 + 1 + 16 = 28 bytes. References such as "section 6.6"
// are typed by hand, so renumbering a heading means finding them all. The dashes and ellipses lie
// outside ASCII, so source and literal have to stay UTF-8. A closing parenthesis followed directly
// by a quotation mark would end the literal early.
constexpr const char* kDescription = R"(# The Sorvel Archive — format version 1

This document describes the whole format of the Sorvel archive, written for someone with no
copy of Sorvel. It is written in English only, because a format with several partial
translations has several partial definitions. The book's own language is recorded in
`ARCHIVE.json`.

## 1. Conventions

The key words MUST, MUST NOT, SHOULD and MAY are used as RFC 2119 defines them. Numbers are
decimal. Hashes are SHA-256 (FIPS 180-4), written as 64 lower-case hexadecimal characters, with
two named exceptions: the CRC-32 that ZIP keeps for every entry, and the 64-bit FNV-1a
`contentHash` of a snapshot row (section 6.6). Timestamps are RFC 3339. Text files are UTF-8
without a byte-order mark, with LF line endings.

## 2. Container

The archive is a ZIP file (PKWARE APPNOTE 6.3) with four fixed properties:

1. Every entry is stored: compression method 0.
2. Every entry carries the ZIP64 extended information extra field (header id 0x0001) in its
   local header and in its central directory record, whatever its size; the two 32-bit size
   fields hold 0xFFFFFFFF. The ZIP64 end-of-central-directory record and its locator are
   written only when the ordinary trailer cannot express the archive (more than 65,535
   entries, or a central directory whose size or offset passes 0xFFFFFFFF). A reader MUST
   accept either ending.
3. Entry names are UTF-8 relative paths with "/" between names. General-purpose flag bit 11 is
   set exactly on the entries whose name is not pure ASCII.
4. Every entry's modification time is `createdAt` of `ARCHIVE.json` in UTC, written as an
   MS-DOS date and time. A `createdAt` that cannot be read, or whose year is outside 1980 to
   2107, is written as 1980-01-01T00:00:00. A seconds value of 59 is written as 58.

### 2.1 Why stored, and not compressed

Stored entries are legible in a plain text editor, and a reader needs no decompressor. The
gzip snapshots in `project/snapshots/` are the one exception: they are copied as they arrived.
A flipped bit costs one file, not the rest of the archive, and every entry can be read from its
byte range alone.

### 2.2 Why every entry declares ZIP64 and small archives do not

One entry layout serves every size, since `exports/` can pass four gigabytes. The ordinary
trailer keeps old tools working. An earlier draft's "every archive ends with a ZIP64 record"
was never true of any archive.

## 3. Entry order

| # | Entry | Why there |
|---|---|---|
| 1 | `mimetype` | first, so the opening bytes identify the file, as EPUB does; exactly the 28 bytes `application/x-sorvel-archive` |
| 2 | `ARCHIVE.json` | second, so two entries describe the whole bundle |
| 3 | `README.txt` | the orientation text |
| 4 | `SPEC.md` | this document |
| 5 | `manuscript/…` | the reading copies, in reading order |
| 6 | `project/…` | the project folder, sorted bytewise by path |

## 4. `ARCHIVE.json`

An example:

```json
{
  "format": "sorvel-archive",
  "formatVersion": 1,
  "specPath": "SPEC.md",
  "createdAt": "2026-07-17T09:15:30Z",
  "generator": {
    "app": "Sorvel",
    "version": "1.45.2"
  },
  "book": {
    "title": "Winter Tales",
    "author": "A. Writer",
    "language": "en",
    "words": 81234
  },
  "entries": [
    {
      "path": "README.txt",
      "bytes": 1432,
      "sha256": "…"
    }
  ],
  "excluded": [],
  "gaps": []
}
```

- `format` is always "sorvel-archive". A `formatVersion` a reader does not know SHOULD give a
  warning, not a refusal.
- `createdAt` is the archive clock: UTC to the whole second with "Z".
- `book` repeats three values of `book.json` under shorter names (`title`, `author`,
  `language`); where they differ, `book.json` wins. `book.words` is a description, not a
  checksum. It counts the words of the manuscript: a passage's text runs are joined, then split
  on white space; `heading`, `CodeBlock` and `StatBlock` blocks are not counted, nor are labels;
  the members of a box set and the children of volumes are counted. Two earlier, lower counting
  rules left out box-set members and then volume children; an older figure may therefore be
  smaller for the same book.
- `entries` lists every entry after `ARCHIVE.json` in archive order, with its length in bytes
  and its SHA-256; "mimetype" and "ARCHIVE.json" are not listed. A verifier hashes every listed
  entry, and also checks every entry against its ZIP CRC-32.
- `excluded` names what of the project folder was left out, and why (section 6).
- `gaps` names what the archive knows it does not hold (section 7).

## 5. `manuscript/`

The book is `manuscript/<slug>.md`, where the slug is the title lower-cased, every character
that is neither a letter nor a digit (of any script) nor "-" replaced by one "-", and leading
and trailing "-" removed; an empty slug gives "book". The members of a box set follow as
`manuscript/box-set/<NN>-<slug>.md`, NN the member's number from 01 (at least two digits), and
"book-N" when a member's title gives no slug. The files are in reading order, not sorted order.

Each file is Markdown: YAML front matter with `title:` and `author:` (double-quoted, with
backslash and quotation mark escaped by a backslash) instead of an H1 title, because importers
treat every H1 as a chapter; "# " before chapters and titled sections, Parts and Volumes;
paragraphs separated by a blank line; `*italic*` and `**bold**`; scene breaks as "* * *"; front
and back matter named by their kind in the book's language where a label exists, else in
English.

## 6. `project/`

The project folder, byte for byte, paths sorted bytewise. Files a reader does not know are
carried all the same, `exports/` included. Three kinds of item are left out, each recorded in
`excluded`: the entry "cache" at the top of the folder (derived data, rebuilt from the rest);
every symbolic link, at any depth, never followed; and the archive itself, when it was written
into the project folder.

### 6.1 `project/manifest.json`

The folder's own header and entry point: the project's id and name, its format version, and the
names of its book file, style file, assets folder and exports folder. It is not to be confused
with `ARCHIVE.json`, which describes the archive.

### 6.2 `project/book.json`

The canonical manuscript. Its top-level keys hold the book's `id`, `metadata` (title, author,
language and the rest), `sections`, `assets`, `styleProfiles`, `activeStyleProfileId`,
`exportSettings` and, for a box set, `boxSetBooks`. Each section has a `kind`, one of the five
"front_matter", "chapter", "back_matter", "Part" and "Volume", with their mixed casing
preserved; a Volume holds sections of its own. Sections hold `nodes`, each with a `kind`
("paragraph", "heading", "scene_break", "image", "block_quote" and the story blocks such as
"Letter", "Verse" or "Playlist").

| Where the words are | Kinds |
|---|---|
| `runs`, each with a `text` | paragraph, block_quote and the passage blocks (Letter, DiaryEntry, Epigraph, Excerpt and the like) |
| `text` | heading, CodeBlock |
| `content` | Endnote, Footnote |
| their own lists | Verse (lines), TextConversation (messages), Table (cells), Song, Recipe, Timeline |

A heading and an endnote keep one text twice, as `runs` and as `text` or `content`. Use `runs`
only when their texts joined equal `text` (or `content`) exactly; otherwise use `text` and report
the difference. Read tolerantly: a key a reader does not know is skipped, never an error.

### 6.3 `project/styles.json` and `project/style-sheet.json`

The style profiles (typography, page setup, headings) and the house style sheet. Typefaces are
named by family; font files travel only when the author supplied them (section 6.5).

### 6.4 `project/assets/`

Every image the book uses, under the file names that `book.json`'s `assets` give. Every listed
asset is present: the writer checks this before writing.

### 6.5 `project/fonts/`

Font files the author placed there: TrueType, OpenType or WOFF2.

### 6.6 `project/snapshots/`

`snapshots/index.json` lists the saved earlier versions, newest first, each with `file`,
`reason`, `createdAt`, `wordCount` and `contentHash` (FNV-1a, 64 bits, 16 hexadecimal digits,
of the uncompressed bytes). Each snapshot file is gzip of a whole `book.json`, named by its UTC
time and a slug of its reason. This is the retained set, not the full history.

### 6.7 `project/provenance.json` — the writing ledger

#### The file

A JSON object: `version`, `enabled` (false while recording is switched off), `markInExports`,
`salt` (a random text that enters the first event's hash), `events` (the recorded writing events
in order), `head` (the hash of the last event) and, when one was issued, `certificate`. Older
events may be kept as segment files in `provenance/segments/`.

#### One event

Eleven keys: `seq` (1, 2, … in order), `ts` (RFC 3339 time), `kind` (the first event is
"genesis"), `sectionId` (or null), `wordsAdded`, `wordsRemoved`, `pasteWords`, `aiKind` (or
null), `spanWords`, `prevHash` and `hash`.

#### The hash

An event's `hash` is the SHA-256 of its `prevHash` text followed by the event's canonical text:
a compact JSON object of `aiKind`, `kind`, `pasteWords`, `prevHash`, `salt` (in the first event
only), `sectionId`, `seq`, `spanWords`, `ts`, `wordsAdded` and `wordsRemoved`, in that order.
The first event's `prevHash` is 64 zeros.

#### Verifying

Walk the events in order: each `seq` is its position, only the first is "genesis", each
`prevHash` equals the previous event's `hash`, and each `hash` recomputes; the last `hash`
equals `head`. The first event that fails shows where the record was altered or lost. A ledger
that could not be parsed was set aside as `provenance.corrupt.json`; it is carried, but it is
not part of the verified chain.

### 6.8 Other project files

| File | Feature |
|---|---|
| `drafts.json`, `drafts/` | the book's other drafts |
| `apparatus.json`, `apparatus-snapshots/` | sources, citations and their history |
| `world.json`, `world/`, `world-snapshots/` | the book's World and its history |
| `comments.json` and other side files | notes, comments and editorial records |
| `exports/` | files the author exported |

A file ending ".corrupt.json" beside any of these is a damaged file set aside, carried as found.

## 7. `gaps` — what is not here, stated

Nothing is missing silently. `gaps` may name: the original canon of an experimental branch;
typefaces the book names but whose files are not carried; the writing ledger when it is absent,
unreadable, switched off or empty; a damaged ledger carried beside the working one; the pruning
of the saved earlier versions; writing statistics, which belong to the installation; and the
history of exports, kept by the program outside the project.

One limit of the format itself is listed in no archive: the inventory guards the archive, but
nothing guards the inventory. Only CRC-32 protects "mimetype" and "ARCHIVE.json", which detects
damage, not editing.

## 8. Recovering the book without Sorvel

1. Open the ZIP and read README.txt and this file.
2. Read `manuscript/`.
3. For the complete work, read `project/book.json` (section 6.2).
4. To check for damage, hash every entry listed in `ARCHIVE.json` and check every entry's
   CRC-32.

## 9. Version history

Version 1 is the first version of this format. A change of the contents or the layout is a change of
`formatVersion`; corrections of this description, and added gap statements, are not.
)";

}  // namespace

// The preface comes first because it speaks of the description below it. With true the result
// opens with the version 2 heading and then carries the whole version-1 text, its heading
// included; with false it is the version-1 text alone. The flag has to agree with the
// formatVersion in ARCHIVE.json, or the document and the inventory would name different versions.
// The preface becomes a std::string before the addition, since two character pointers cannot be
// added. Each call copies the full text, and the caller owns the result.
std::string archive_format_description(bool branch) {
  return branch ? std::string(kBranchPreface) + kDescription : std::string(kDescription);
}

}  // namespace sorvel::exporting
