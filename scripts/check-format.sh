#!/usr/bin/env bash
# Fails when a tracked C++ source differs from the committed .clang-format
# style; prints the places. Fix with:
#   git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h')
if ! out=$(echo "$files" | xargs clang-format --dry-run --Werror 2>&1); then
  echo "$out" | grep -E "^[^ ].*(warning|error):" | head -40
  echo "clang-format: the files above differ from .clang-format"
  exit 1
fi
echo "Formatting matches .clang-format."
