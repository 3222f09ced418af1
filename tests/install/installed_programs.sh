#!/usr/bin/env bash
# Installs the build into a fresh folder and runs the installed programs
# there: the program's first start finds its libraries and data beside it,
# and zafora-cli reads the safe it made.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
bin="$work/root/usr/bin"
printf '%s\n' "expect Interface language" "key left-soft" "expect Enter the password again" \
  "type pw" "key down" "type pw" "key left-soft" "expect Folders" >"$work/first.txt"
ZAFORA_BACKEND=headless ZAFORA_DEVICE_DIR="$work/device" ZAFORA_SCRIPT="$work/first.txt" "$bin/zafora"
test -n "$(ls "$work/device/Program Files/Zafora/data")"
test -f "$work/device/Program Files/Zafora/loc/loc.0409.txt"
test -f "$work/device/Program Files/Zafora/loc_zf.0407"
test -f "$work/device/Program Files/Zafora/loc/words/wordlist_en_eff.txt"
test -f "$work/device/Program Files/Zafora/loc/words/wordlist_de_8k.txt"
listed=$(echo pw | ZAFORA_DEVICE_DIR="$work/device" "$bin/zafora-cli" list)
grep -qx "Samples" <<<"$listed"
man -l "$work/root/usr/share/man/man1/zafora-cli.1.gz" >/dev/null
grep -qx "Exec=zafora" "$work/root/usr/share/applications/zafora.desktop"
echo "The installed programs run."
