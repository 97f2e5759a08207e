#!/bin/sh
# The headless program loads no GUI, web-view or media library, nor the heavy libraries it
# loads on first use (qpdf with its TLS stack, librsvg with cairo, GIO), and without a command
# it hands over to the window program beside it. Usage: headless_program.sh PROGRAM [WINDOW-BUILT]
set -eu
program=$1
libraries=$(ldd "$program")
gui=$(printf '%s\n' "$libraries" |
  grep -Ei 'gtk|libgdk-|webkit|javascriptcore|gstreamer|libgst|soup|libatk|libqpdf|libgnutls|librsvg|libcairo|libpango|libgio-' || true)
if [ -n "$gui" ]; then
  echo "sorvel loads libraries a headless start does not need:" >&2
  printf '%s\n' "$gui" >&2
  exit 1
fi
if [ "${2:-0}" = 1 ]; then
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  # No display: the window program is reached, and says so.
  set +e
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home" SORVEL_INSTANCE=1 "$program" 2>&1)
  code=$?
  set -e
  case $said in
    *"no display was found"*) ;;
    *) echo "sorvel without a command did not reach the window (exit $code): $said" >&2; exit 1 ;;
  esac
fi
echo "headless program: no GUI libraries among $(printf '%s\n' "$libraries" | wc -l)"
