#!/usr/bin/env bash
# The layer check against small trees: one that keeps the order passes; an upward include and a
# sideways include each fail with the message naming the file, the line and both folders.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_tree() {  # a copy of the real order with one file per folder that includes downward only
    rm -rf "$work/tree" && mkdir -p "$work/tree/scripts" "$work/tree/src/net" "$work/tree/src/update" "$work/tree/src/assets" "$work/tree/src/zip"
    cp "$repo/scripts/layers.txt" "$work/tree/scripts/"
    printf '#include "update/Other.h"\n#include "net/ThreadManager.h"\n#include <vector>\n' > "$work/tree/src/update/GameManager.cpp"
    printf '#include "zip/Zip.h"\n' > "$work/tree/src/net/ThreadManager.cpp"
    printf '#include "engine/Node.h"\n' > "$work/tree/src/assets/AssetManager.cpp"
}

fail=0
expect() {  # name, expected exit, expected text
    local name=$1 code=$2 text=$3 out rc=0
    out=$(bash "$repo/scripts/check-layers" "$work/tree" 2>&1) || rc=$?
    if [ "$rc" -ne "$code" ] || ! grep -qF -- "$text" <<< "$out"; then
        echo "FAIL $name: exit $rc, output:"; echo "$out"; fail=1
    else
        echo "ok   $name"
    fi
}

make_tree
expect "downward includes pass" 0 "all downward; no folder-level include cycles"

make_tree
printf '#include "zip/Zip.h"\n#include "update/GameManager.h"\n' > "$work/tree/src/net/ThreadManager.cpp"
expect "upward include fails" 1 \
    'check-layers: src/net/ThreadManager.cpp:2 includes "update/GameManager.h": net may not include update, a higher layer'

make_tree
printf '#include "zip/Zip.h"\n' > "$work/tree/src/assets/AssetManager.cpp"
expect "sideways include fails" 1 \
    'check-layers: src/assets/AssetManager.cpp:1 includes "zip/Zip.h": assets may not include zip, on the same rung'

make_tree
mkdir -p "$work/tree/src/newthing" && printf '\n' > "$work/tree/src/newthing/A.cpp"
expect "a folder missing from the order fails" 1 "folder 'newthing' is not in scripts/layers.txt"

exit $fail
