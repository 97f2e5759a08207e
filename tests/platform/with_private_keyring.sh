#!/bin/sh
# Runs a command on a session bus of its own with an unlocked keyring of its own (in a fresh
# home), so a test of the system keyring never touches the keyring of the person running it.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
unset DBUS_SESSION_BUS_ADDRESS
# The test process keeps the bus made here (tests/support/isolated_home.cpp).
export SORVEL_TEST_PRIVATE_BUS=1
dbus-run-session -- sh -c '
  printf "test-keyring-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' sh "$@"
