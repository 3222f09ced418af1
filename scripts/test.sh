#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
# the unit and end-to-end tests (CTest), a short bounded fuzzing run, and
# the Debian package built and checked.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
(cd "${ZAFORA_BUILD_DIR:-$root/build}" && ctest --output-on-failure -j "$(nproc)")
bash "$root/scripts/fuzz.sh"
bash "$root/scripts/package.sh"
echo "All tests passed."
