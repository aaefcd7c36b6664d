#!/bin/bash
# Two clean builds of the product in different folders give the same bytes.
# usage: reproducible.sh SOURCE_DIR TOOLCHAIN_FILE BUILD_DIR
set -euo pipefail
src=$1 toolchain=$2 work="$3/reproducible"
rm -rf "$work"
for dir in "$work/a" "$work/elsewhere/b"; do
    cmake -G Ninja -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
          -DSETUP_TESTS=OFF >/dev/null
    cmake --build "$dir" --target setup >/dev/null
done
sha256sum "$work/a/setup.exe" "$work/elsewhere/b/setup.exe"
if ! cmp "$work/a/setup.exe" "$work/elsewhere/b/setup.exe"; then
    echo "FAIL: two builds of the same sources differ; first differing bytes (offset, a, b):"
    cmp -l "$work/a/setup.exe" "$work/elsewhere/b/setup.exe" | head -10
    exit 1
fi
rm -rf "$work"
echo "reproducible: ok"
