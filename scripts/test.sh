#!/usr/bin/env bash
# Installs what is missing, checks the formatting (clang-format), builds
# everything and runs every test: the unit and end-to-end tests (CTest), the
# same tests again in a build with the address, undefined-behaviour and leak
# sanitizers (build-asan/, or $ZAFORA_ASAN_BUILD_DIR), where any report fails
# its test, a short bounded fuzzing run, and the Debian package built and
# checked.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
bash "$root/scripts/check-format.sh"
bash "$root/scripts/build.sh"
(cd "${ZAFORA_BUILD_DIR:-$root/build}" && ctest --output-on-failure -j "$(nproc)")
asan="${ZAFORA_ASAN_BUILD_DIR:-$root/build-asan}"
ZAFORA_BUILD_DIR="$asan" bash "$root/scripts/build.sh" -DZAFORA_SANITIZE=ON -DZAFORA_BENCH=OFF
(cd "$asan" && ctest --output-on-failure -j "$(nproc)")
bash "$root/scripts/fuzz.sh"
bash "$root/scripts/package.sh"
echo "All tests passed."
