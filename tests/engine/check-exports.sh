#!/usr/bin/env bash
# check-exports.sh <nm> <library> <ABI header> - fails unless the dynamic symbols the engine library defines are
# exactly the exports listed in the header's ZOLENGINE_EXPORT_LIST.
set -eu
nm_tool=$1
library=$2
header=$3

expected=$(sed -nE 's/^[[:space:]]*X\((ZOL[A-Za-z0-9]+)\).*$/\1/p' "$header" | sort)
actual=$("$nm_tool" -D --defined-only "$library" | awk '{ print $NF }' | sort)

count=$(printf '%s\n' "$expected" | grep -c .)
if [ "$count" -ne 60 ]; then
    echo "the header lists $count exports instead of 60"
    exit 1
fi
if [ "$expected" != "$actual" ]; then
    echo "exports of $library differ from $header (< header only, > library only):"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
    exit 1
fi
echo "$library defines exactly the $count exports of the header"
