#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. With a display
# the program opens its SDL2 window; see README.md for the headless backend.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" -DZAFORA_TESTS=OFF -DZAFORA_BENCH=OFF
bin="${ZAFORA_BUILD_DIR:-$root/build}/bin"
if [[ -x "$bin/zafora" ]]; then
  exec "$bin/zafora" "$@"
fi
echo "The program is not built yet; the engine library is in $bin."
ls "$bin"
