#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. With a display
# the program opens its SDL2 window; see README.md for the headless backend.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" -DZAFORA_TESTS=OFF -DZAFORA_BENCH=OFF
bin="${ZAFORA_BUILD_DIR:-$root/build}/bin"
if [[ ! -x "$bin/zafora" ]]; then
  echo "run.sh: the build did not produce $bin/zafora." >&2
  exit 1
fi
# With a display (or an explicit backend or script) the program starts as
# it is: the SDL2 window, or the headless backend the settings choose.
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" || -n "${ZAFORA_BACKEND:-}" || -n "${ZAFORA_SCRIPT:-}" ]]; then
  exec "$bin/zafora" "$@"
fi
cat >&2 <<EOF2
run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset), so the SDL2
window cannot open. Zafora is built in $bin. To run it headless, drive it
with a script (one command per line; see "Scripts" in README.md), e.g.:

  printf 'expect Interface language\nkey left-soft\ntype secret\nkey down\ntype secret\nkey left-soft\nshot /tmp/zafora.png\n' > /tmp/zafora-script.txt
  ZAFORA_SCRIPT=/tmp/zafora-script.txt ZAFORA_DEVICE_DIR=/tmp/zafora-device $bin/zafora

or start a virtual display: xvfb-run -a bash scripts/run.sh
EOF2
exit 2
