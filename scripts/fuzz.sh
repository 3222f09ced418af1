#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a bounded
# time over its committed corpus (fuzz/corpus/<target>/). A finding fails.
#   FUZZ_SECONDS  seconds per target (default 20)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-20}"
[[ -f "$root/fuzz/CMakeLists.txt" ]] || { echo "no fuzz targets"; exit 0; }
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DZAFORA_FUZZ=ON -DZAFORA_TESTS=OFF \
  -DZAFORA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the fuzz targets and what they link: the rest of the program is
# covered by the regular build.
targets=$(cmake --build "$build" --target help | grep -oE '^[A-Za-z0-9_]+_fuzz' | sort -u)
[[ -n "$targets" ]] || { echo "no fuzz targets"; exit 0; }
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $targets
shopt -s nullglob
for target in "$build"/bin/*_fuzz; do
  name="$(basename "$target")"
  corpus="$root/fuzz/corpus/$name"
  work="$(mktemp -d)"
  [[ -d "$corpus" ]] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "== $name ($seconds s)"
  (cd "$work" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
     -print_final_stats=1 "$work" >"$work/log" 2>&1) || { tail -50 "$work/log"; echo "fuzzer $name found a fault"; exit 1; }
  grep -E "stat::number_of_executed_units|Done" "$work/log" | tail -2 || true
  rm -rf "$work"
done
