#!/usr/bin/env bash
# Time from starting the program to the first painted page of its main window, under a
# virtual display. Each run starts a fresh process; the clock stops when the program
# reports the page's first frame (two animation frames after the document is parsed).
#
#   bench/window_first_paint.sh [PROGRAM] [RUNS]
#
# Prints every run and the median, in milliseconds. Goal: under 300 ms.
set -euo pipefail
program=${1:-build/src/sorvel}
runs=${2:-15}
[ -x "$program" ] || { echo "no program at $program (build it first)" >&2; exit 2; }

home=$(mktemp -d)
n=200
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
display=:$n
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
# The web view's helper processes may still be finishing their caches when a run ends.
trap 'kill $xvfb 2>/dev/null; sleep 0.5; rm -rf "$home" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

times=()
for i in $(seq "$runs"); do
  start=$(date +%s%N)
  line=$(env DISPLAY="$display" HOME="$home" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
         XDG_CONFIG_HOME="$home/config" SORVEL_INSTANCE=1 SORVEL_STARTUP_TIMING=1 SORVEL_EXIT_AFTER_PAINT=1 \
         timeout 30 "$program" 2>&1 | grep -m1 'first page painted' || true)
  end=$(date +%s%N)
  [ -n "$line" ] || { echo "run $i: no painted page" >&2; exit 1; }
  # The program exits right after the paint; the process end bounds the paint from above.
  ms=$(( (end - start) / 1000000 ))
  times+=("$ms")
  echo "run $i: ${ms} ms to exit after paint (${line#*painted })"
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "median: ${sorted[$(( ${#sorted[@]} / 2 ))]} ms over $runs runs (goal < 300 ms)"
