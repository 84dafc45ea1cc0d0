#!/usr/bin/env bash
# check-layering.sh - fails when a source folder includes what DESIGN.md's layout table does not let it use.
#
# Two rules. The Qt-free folders (core/, support/, platform/base/, platform/net/core/, script/) include no Qt or
# QScintilla header. And the folders below include headers of our own tree only from the folders they may use. A header of our own
# tree is a quoted include whose path starts with a top-level source folder; generated headers
# ("zolvane_version.h"), libraries and the standard library are not checked here. Folders that do not exist yet
# are skipped.
set -eu
root=${1:-.}
failed=0

qtFree="core support platform/base platform/net/core script"

# <folder>|<what it may include: folder prefixes ending in "/", or single headers>
# script/ takes the engine's identifiers from their one header, a plain C header of constants.
rules=(
    "core|core/ platform/base/"
    "support|core/ support/ platform/base/"
    "platform/base|platform/base/ core/char16.h core/exception.h"
    "platform/net/core|core/ platform/base/ platform/net/core/"
    "script|core/ support/ platform/base/ script/ engine/include/zolengine_ids.h"
    "engine|core/ support/ platform/base/ engine/"
)
ourTree='^(app|batch|core|document|editor|engine|mainwindow|platform|program|script|support|tests|web)/'

sources() {
    grep -rnE "$1" --include='*.h' --include='*.cpp' "$root/$2" 2>/dev/null || true
}

for folder in $qtFree; do
    [ -d "$root/$folder" ] || continue
    hits=$(sources '#[[:space:]]*include[[:space:]]*<(Q|q[a-z]*/)' "$folder")
    if [ -n "$hits" ]; then
        echo "Qt or QScintilla included in $folder/, which stays free of Qt:"
        echo "$hits"
        failed=1
    fi
done

for rule in "${rules[@]}"; do
    folder=${rule%%|*}
    allowed=${rule#*|}
    [ -d "$root/$folder" ] || continue
    while IFS= read -r hit; do
        [ -n "$hit" ] || continue
        header=$(sed -E 's/^[^"]*"([^"]+)".*/\1/' <<<"$hit")
        [[ $header =~ $ourTree ]] || continue
        ok=0
        for permitted in $allowed; do
            if [[ $permitted == */ ]]; then
                [[ $header == "$permitted"* ]] && ok=1
            else
                [[ $header == "$permitted" ]] && ok=1
            fi
        done
        if [ "$ok" -eq 0 ]; then
            echo "$folder/ may use only $allowed: ${hit#"$root/"}"
            failed=1
        fi
    done <<<"$(sources '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder")"
done

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "every folder includes only what it may use"
