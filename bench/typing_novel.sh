#!/usr/bin/env bash
# Keystroke to paint in the writing room on the 52-chapter novel fixture, under a virtual display
# (software drawing, no GPU), driven by xdotool: once with the text alone, once with the typeset
# page docked beside it (Ctrl+Alt+I).
#
#   bench/typing_novel.sh [PROGRAM] [KEYS] [RUNS]
#
# The novel is imported as the shelf imports it (create_project, prepare_manuscript_import,
# commit_manuscript_import) and given the sample book's design, so that the page beside the text
# has pages to show. The room is opened by a link with `&timing`: it puts the cursor at the end of
# the largest chapter and times every typed key from its event to the frame painted after it,
# and writes the figures into the window's title, which this script reads. KEYS keys (200) are
# typed RUNS times (3) each way, in phrases of 40 keys with a pause after each (PAUSE seconds,
# 1.5; 0 types them without a pause); the script gives the median and the 95th percentile of
# each run. MODES=text or MODES=page measures one way only; PAGE_WAIT (3) is how long the page
# beside the text is given to show first. SORVEL_COMMAND_TIMING=1 adds what the back end was
# asked during each run (times, sizes, totals on the window's main thread, mean and worst answer).
# Goal: median < 50 ms, 95th percentile < 100 ms.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-build/src/sorvel}")
keys=${2:-200}
runs=${3:-3}
[ -x "$program" ] || { echo "no program at $program (build it first)" >&2; exit 2; }
novel=$here/tests/fixtures/novel/the-lighthouse-keepers-daughter.md

home=$(mktemp -d)
pid= xvfb=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; sleep 0.5; rm -rf "$home" 2>/dev/null || true' EXIT
export HOME=$home XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
       XDG_RUNTIME_DIR=$home SORVEL_INSTANCE=1

# A display of its own for each run: a stopped room's window can outlive its program a moment.
start_display() {
  local n=270
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  export DISPLAY=:$n
  Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
}

# The imported book, with the sample book's design; prints its folder.
make_book() {
  mkdir -p "$home/books"
  node - "$program" "$novel" "$home/books" <<'JS'
const { spawn } = require("child_process");
const fs = require("fs");
const [program, novel, parentDir] = process.argv.slice(2);
const child = spawn(program, ["invoke", "--lines"], { stdio: ["pipe", "pipe", "inherit"] });
let buffer = "";
const waiting = [];
child.stdout.on("data", (chunk) => {
  buffer += chunk;
  let at;
  while ((at = buffer.indexOf("\n")) >= 0) {
    const line = JSON.parse(buffer.slice(0, at));
    buffer = buffer.slice(at + 1);
    if ("ok" in line || "error" in line) waiting.shift()(line);
  }
});
const call = (command, args) => new Promise((resolve, reject) => {
  waiting.push((line) => ("ok" in line ? resolve(line.ok) : reject(new Error(`${command}: ${JSON.stringify(line.error)}`))));
  child.stdin.write(JSON.stringify({ command, args }) + "\n");
});
const parse = (v) => (typeof v === "string" ? JSON.parse(v) : v);
(async () => {
  const sample = parse(await call("create_sample_project", {}));
  const design = JSON.parse(fs.readFileSync(`${sample.path}/book.json`, "utf8"));
  const created = parse(await call("create_project", { name: "novel", parentDir, fromImport: true }));
  const prepared = parse(await call("prepare_manuscript_import",
    { sourcePath: novel, format: "md", projectPath: created.path, verifySource: false }));
  const found = prepared.book;
  const book = { ...created.book, sections: found.sections, assets: [...created.book.assets, ...found.assets],
    metadata: { ...created.book.metadata, title: found.metadata.title || created.book.metadata.title },
    styleProfiles: design.styleProfiles, activeStyleProfileId: design.activeStyleProfileId };
  await call("commit_manuscript_import", { projectPath: created.path, preparationIds: [prepared.preparationId], book });
  console.log(created.path);
  child.stdin.end();
})().catch((e) => { console.error(e.message); process.exit(1); });
JS
}

title() { xdotool search --name ' · open ' getwindowname 2>/dev/null | head -1 || true; }

# One run: opens the book (with the page beside the text when PAGE is "page"), types the keys
# and prints "MEDIAN P95" in ms.
run_once() {
  local folder=$1 page=$2
  # Each run starts from an empty state: nothing kept from the run before (it was stopped).
  local state
  state=$(mktemp -d "$home/run.XXXX")
  start_display
  HOME=$state XDG_CACHE_HOME=$state/cache XDG_DATA_HOME=$state/data XDG_CONFIG_HOME=$state/config \
    "$program" "sorvel://book/open?path=$folder&timing=1" >"$home/window.log" 2>&1 &
  pid=$!
  for _ in $(seq 1200); do [ -n "$(title)" ] && break; sleep 0.1; done
  [ -n "$(title)" ] || { echo "the room did not open" >&2; cat "$home/window.log" >&2; exit 1; }
  sleep 2
  if [ "$page" = page ]; then
    xdotool key "${PAGE_KEY:-ctrl+alt+i}"  # ctrl+alt+p: the print preview
    sleep ${PAGE_WAIT:-3}  # the first page typeset and shown
  fi
  # Words, as an author types them: letters and spaces.
  local text
  text=$(head -c "$keys" < <(yes 'the keeper climbed ' | tr -d '\n'))
  # In phrases of 40 keys with a pause after each (PAUSE seconds, 1.5): long enough for what
  # waits for a pause in typing (spelling, the word count, the page beside the text, autosave)
  # to start, so that the keys after it are typed into that work.
  local at
  for ((at = 0; at < keys; at += 40)); do
    xdotool type --delay 60 "${text:at:40}"
    sleep "${PAUSE:-1.5}"
  done
  for _ in $(seq 600); do title | grep -q "keys $keys " && break; sleep 0.1; done
  text=$(title)
  echo "    $(sed 's/.* — Sorvel · //' <<<"$text")" >&2
  sed -n 's/.*keys \([0-9]*\) median \([0-9.]*\) ms p95 \([0-9.]*\) ms.*/\1 \2 \3/p' <<<"$text"
  # SORVEL_COMMAND_TIMING=1: what the back end was asked meanwhile, and how long it held the window.
  [ -z "${SORVEL_COMMAND_TIMING:-}" ] || awk '/^sorvel: [a-z_:|]+: arguments/ {
      name = $2; sub(/:$/, "", name); n[name]++; bytes[name] += $4; read[name] += $8
      answered[name] += $12; if ($12 > worst[name]) worst[name] = $12; waited[name] += $17; given[name] += $(NF - 1) }
    END { for (c in n) printf "      %s: %d times, %.0f kB sent, read in %.1f ms, answered after %.0f ms (worst %.0f), then waited %.1f ms for the main thread, given to the page in %.1f ms\n",
      c, n[c], bytes[c] / 1024, read[c], answered[c] / n[c], worst[c], waited[c], given[c] }' "$home/window.log" >&2
  kill $pid; wait $pid 2>/dev/null || true
  kill $xvfb; wait $xvfb 2>/dev/null || true
  pid=
}

measure() {
  local folder=$1 page=$2 label=$3
  echo "$label, $keys keys, $runs runs:"
  for _ in $(seq "$runs"); do
    read -r n median p95 < <(run_once "$folder" "$page")
    [ "${n:-0}" = "$keys" ] || { echo "  only ${n:-0} of $keys keys were timed" >&2; exit 1; }
    echo "  keystroke to paint: median $median ms, 95th percentile $p95 ms"
  done
}

book=$(make_book)
[ "${MODES:-text page}" = page ] || measure "$book" text "the text alone"
[ "${MODES:-text page}" = text ] || measure "$book" page "with the typeset page beside the text"
echo "(goal: median < 50 ms, 95th percentile < 100 ms)"
