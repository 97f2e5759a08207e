#!/usr/bin/env bash
# The window's export and design change on a book, under a virtual display, driven by xdotool:
#  - export: the print PDF and the EPUB from the Export panel (Ctrl+Alt+9): from Return on the
#    panel's button to the save chooser shown (the book saved first), plus from the chooser gone
#    to the page saying the file is written. The time the author spends in the chooser, and the
#    chooser's own closing, are not counted.
#  - design change: on the design screen (Ctrl+Alt+D), the trim size changed by a key, to the
#    spread drawn again in it (its pause before typesetting included).
# The page says what it finished in its data attributes, which the window writes to a file every
# 100 ms (SORVEL_E2E_STATE): the script polls that file, so each figure is late by up to 100 ms.
#
#   bench/novel/window_novel.sh PROGRAM PROJECT [RUNS]
#
# SETTLE seconds (5) pass after the book opens. WINDOW_LOG=FILE keeps each run's window log. Prints one line per figure: LABEL then each run's milliseconds. The book is copied for each
# run, so that no run reads the exports of the one before.
set -euo pipefail
program=$(realpath "$1")
project=$(realpath "$2")
runs=${3:-3}
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }

home=$(mktemp -d)
pid= xvfb=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; sleep 0.5; rm -rf "$home" 2>/dev/null || true' EXIT
export HOME=$home XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
       XDG_RUNTIME_DIR=$home SORVEL_INSTANCE=1 SORVEL_E2E_STATE=$home/state.json
n=300
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
export DISPLAY=:$n
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
# A data attribute of the page ("" when it has none).
value() { node -e 'try { const s = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")); process.stdout.write(String(s[process.argv[2]] ?? "")); } catch {}' "$home/state.json" "$1"; }
# Waits until the attribute NAME is VALUE (or, with "!", until it differs from VALUE).
wait_value() {
  local name=$1 want=$2 differ=${3:-}
  for _ in $(seq 6000); do
    local got
    got=$(value "$name")
    if [ -n "$differ" ]; then [ "$got" != "$want" ] && return 0; else [ "$got" = "$want" ] && return 0; fi
    sleep 0.02
  done
  echo "the page never had $name ${differ:+other than }$want" >&2
  return 1
}
chooser() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true; }
focus_on() {
  for _ in $(seq 120); do
    [[ $(value focus) == *"#$1 "* ]] && return 0
    local was
    was=$(value focus)
    xdotool key Tab
    for _ in $(seq 100); do [ "$(value focus)" != "$was" ] && break; sleep 0.02; done
  done
  echo "the keys never reached $1" >&2
  return 1
}

# From Return on BUTTON to the chooser TITLE shown, and from the chooser gone to the page saying
# the file is written: prints the sum in ms.
export_once() {
  local button=$1 title=$2 file=$3 kind=$4
  focus_on "$button"
  local pressed shown gone done window
  pressed=$(now)
  xdotool key Return
  for _ in $(seq 3000); do window=$(chooser "$title"); [ -n "$window" ] && break; sleep 0.01; done
  shown=$(now)
  [ -n "$window" ] || { echo "no chooser $title" >&2; return 1; }
  xdotool windowfocus --sync "$window" 2>/dev/null
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 20 "$file"
  sleep 0.5
  xdotool key Return
  for _ in $(seq 3000); do [ -z "$(chooser "$title")" ] && break; sleep 0.01; done
  gone=$(now)
  wait_value exported "$kind"
  done=$(now)
  echo $(( $(ms "$pressed" "$shown") + $(ms "$gone" "$done") ))
}

pdf_ms=() epub_ms=() design_ms=()
for r in $(seq "$runs"); do
  book=$home/run$r/$(basename "$project")
  mkdir -p "$home/run$r"
  cp -r "$project" "$book"
  rm -f "$home/state.json"
  "$program" "sorvel://book/open?path=$book" >"$home/window.log" 2>&1 &
  pid=$!
  wait_value room open
  sleep "${SETTLE:-5}"  # what the room does after opening a book (spelling, the word count) first
  xdotool key ctrl+alt+9
  wait_value panel Export
  pdf_ms+=("$(export_once export-pdf "Export the print PDF" "$home/run$r/book.pdf" pdf)")
  epub_ms+=("$(export_once export-epub "Export the EPUB" "$home/run$r/book.epub" epub)")
  [ -s "$home/run$r/book.pdf" ] && [ -s "$home/run$r/book.epub" ] || { echo "the exports were not written" >&2; exit 1; }
  xdotool key Escape
  sleep 0.5
  xdotool key ctrl+alt+d
  wait_value designPreview shown
  sleep 3  # the designs' thumbnails
  focus_on design-trim
  for step in Down Up; do
    drawn=$(value designDrawn)
    pressed=$(now)
    xdotool key "$step"
    wait_value designDrawn "$drawn" differ
    wait_value designPreview shown
    design_ms+=("$(ms "$pressed" "$(now)")")
  done
  # WINDOW_LOG=FILE keeps each run's window log (with SORVEL_COMMAND_TIMING=1, what the back end
  # was asked and how long each answer took) as FILE.RUN.
  [ -z "${WINDOW_LOG:-}" ] || cp "$home/window.log" "$WINDOW_LOG.$r"
  kill $pid; wait $pid 2>/dev/null || true
  pid=
done
echo "window PDF export ${pdf_ms[*]}"
echo "window EPUB export ${epub_ms[*]}"
echo "design change ${design_ms[*]}"
