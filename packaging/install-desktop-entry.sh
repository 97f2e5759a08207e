#!/usr/bin/env bash
# Registers Sorvel with the desktop for the current user: the menu entry and the
# handler of sorvel:// links. Usage: packaging/install-desktop-entry.sh [PATH-TO-SORVEL]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$(command -v sorvel || true)}
if [ -z "$program" ] || [ ! -x "$program" ]; then
  echo "install-desktop-entry: give the path of the sorvel program" >&2
  exit 2
fi
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
applications=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mkdir -p "$applications"
# The desktop passes the link as the argument; %U keeps it whole.
sed "s|^Exec=sorvel %U$|Exec=\"$program\" %U|" "$here/sorvel.desktop" >"$applications/sorvel.desktop"
if command -v xdg-mime >/dev/null; then xdg-mime default sorvel.desktop x-scheme-handler/sorvel; fi
if command -v update-desktop-database >/dev/null; then update-desktop-database "$applications" || true; fi
echo "install-desktop-entry: sorvel:// links now open $program"
