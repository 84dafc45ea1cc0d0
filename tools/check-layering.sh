#!/usr/bin/env bash
# Fails when a foundation folder (core/, support/, platform/base/) includes Qt or QScintilla.
set -eu
root=${1:-.}
hits=$(grep -rnE '#[[:space:]]*include[[:space:]]*<(Q|q[a-z]*/)' "$root/core" "$root/support" "$root/platform/base" 2>/dev/null || true)
if [ -n "$hits" ]; then
    echo "Qt or QScintilla included in a foundation folder:"
    echo "$hits"
    exit 1
fi
echo "foundation folders are free of Qt"
