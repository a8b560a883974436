#!/bin/sh
# The C++ sources keep the project's .clang-format: a file that `clang-format -i` would change
# fails, with clang-format's note of where.
set -eu
src=${1:?source folder}
command -v clang-format >/dev/null || { echo "clang-format not found (apt-get install clang-format)"; exit 1; }
count=$(find "$src" \( -name '*.h' -o -name '*.cpp' \) -type f | wc -l)
[ "$count" -gt 0 ] || { echo "no sources under $src"; exit 1; }
# --style=file: the .clang-format at the root of the tree.
if ! find "$src" \( -name '*.h' -o -name '*.cpp' \) -type f -exec clang-format --dry-run -Werror --style=file {} +; then
  echo "not formatted: run clang-format -i on the files named above"
  exit 1
fi
echo "format ok: $count files"
