#!/usr/bin/env bash
# The writing room with a 20 MB book, under a virtual display, driven by xdotool:
#  - open-to-editable: from the open command to the first chapter painted with the cursor in it;
#  - keystroke-to-paint: each key typed at the end of the book's largest chapter, from the key's
#    event to the painted frame after it.
# Two books: the sample book's outline repeated past 20 MB (as bench/books/project_open_save.cpp
# builds it), and the same with one long chapter of 5,000 paragraphs in front.
#
#   bench/writing_room.sh [PROGRAM] [KEYS] [RUNS]
#
# The room measures itself when the book is opened by a link with `&timing`, and shows the
# figures in the window's title, which this script reads. Each book is opened RUNS times (7);
# the script gives the minimum and the median over the runs of the open time and of each run's
# keystroke median and 95th percentile. Goal: open < 500 ms, keys < 16 ms.
# SORVEL_BENCH_BOOKS=DIR keeps the generated books in DIR and reuses them on the next run.
set -euo pipefail
program=$(realpath "${1:-build/src/sorvel}")
keys=${2:-100}
runs=${3:-7}
[ -x "$program" ] || { echo "no program at $program (build it first)" >&2; exit 2; }

home=$(mktemp -d)
n=250
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
display=:$n
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; kill $xvfb 2>/dev/null; sleep 0.5; rm -rf "$home" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display HOME=$home XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data \
       XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home SORVEL_INSTANCE=1

sample=$("$program" invoke create_sample_project | sed -n 's/.*"path":"\([^"]*\)".*/\1/p')

# Writes a copy of the sample book into FOLDER: its outline repeated past 20 MB, with one
# long chapter in front when LONG is "long".
make_book() {
  local folder=$1 long=$2
  [ -f "$folder/book.json" ] && return
  mkdir -p "$(dirname "$folder")"
  cp -r "$sample" "$folder"
  node - "$sample/book.json" "$folder/args.json" "$folder" "$long" <<'JS'
const fs = require("fs");
const [source, out, folder, long] = process.argv.slice(2);
const book = JSON.parse(fs.readFileSync(source, "utf8"));
const outline = book.sections;
book.sections = [];
if (long === "long") {
  const nodes = [];
  for (let i = 0; i < 5000; i++) nodes.push({ kind: "paragraph", id: `long-${i}`, runs: [
    { text: `Paragraph ${i}: the keeper climbed the stair again and looked out over the harbour, ` },
    { text: "counting", italic: true }, { text: " the boats that had come home before the storm." }] });
  book.sections.push({ kind: "chapter", id: "long", title: "The long chapter", nodes });
}
while (JSON.stringify(book, null, 2).length < 20 * 1024 * 1024) book.sections.push(...outline);
fs.writeFileSync(out, JSON.stringify({ path: folder, book }));
JS
  "$program" invoke save_book "@$folder/args.json" >/dev/null
  rm "$folder/args.json"
}

title() { xdotool search --name ' · open ' getwindowname 2>/dev/null | head -1 || true; }

# One run: opens the book, types the keys, and prints "OPEN KEY_MEDIAN KEY_P95" in ms.
run_once() {
  local folder=$1
  "$program" "sorvel://book/open?path=$folder&timing=1" >"$home/window.log" 2>&1 &
  pid=$!
  for _ in $(seq 600); do [ -n "$(title)" ] && break; sleep 0.1; done
  [ -n "$(title)" ] || { echo "the room did not open" >&2; cat "$home/window.log" >&2; exit 1; }
  sleep 1
  xdotool type --delay 60 "$(head -c "$keys" /dev/zero | tr '\0' 'a')"
  for _ in $(seq 100); do title | grep -q "keys $keys " && break; sleep 0.1; done
  local text
  text=$(title)
  echo "    $(sed 's/.* — Sorvel · //' <<<"$text")" >&2
  sed -n 's/.*open \([0-9]*\) ms.*median \([0-9.]*\) ms p95 \([0-9.]*\) ms.*/\1 \2 \3/p' <<<"$text"
  kill $pid; wait $pid 2>/dev/null || true
  pid=
}

# The minimum and the median of the numbers on standard input.
min_median() { sort -g | awk '{ v[NR] = $1 } END { printf "min %s, median %s", v[1], v[int((NR + 1) / 2)] }'; }

measure() {
  local folder=$1 label=$2 results=$home/results
  echo "$label: book.json $(( $(stat -c %s "$folder/book.json") / 1024 / 1024 )) MB, $runs runs"
  : >"$results"
  for _ in $(seq "$runs"); do run_once "$folder" >>"$results"; done
  echo "  open to editable (ms): $(cut -d' ' -f1 "$results" | min_median)"
  echo "  keystroke to paint, median of $keys keys (ms): $(cut -d' ' -f2 "$results" | min_median)"
  echo "  keystroke to paint, 95th percentile (ms): $(cut -d' ' -f3 "$results" | min_median)"
}

books=${SORVEL_BENCH_BOOKS:-$home/books}
make_book "$books/repeated.bookproj" short
make_book "$books/long.bookproj" long
measure "$books/repeated.bookproj" "sample outline repeated"
measure "$books/long.bookproj" "with a chapter of 5,000 paragraphs"
echo "(goal: open < 500 ms, keys < 16 ms)"
