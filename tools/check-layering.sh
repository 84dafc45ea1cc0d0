#!/usr/bin/env bash
# check-layering.sh - fails when a source folder includes what DESIGN.md's layout table does not let it use.
#
# Two rules. The Qt-free folders (core/, support/, platform/base/, platform/net/core/, script/) include no Qt or
# QScintilla header. And every source folder includes headers of our own tree only from the folders it may use:
# the table below names each allowed edge, and the folders with windows take the layout table's order (program/,
# editor/, document/, web/, batch/, mainwindow/, app/), each using only those before it, so they form a graph
# without cycles. A lower folder reaches a higher one only through an interface it declares and the higher one
# implements. A header of our own tree is a quoted include whose path starts with a top-level source folder;
# generated headers ("zolvane_version.h"), libraries and the standard library are not checked here. tests/, bench/
# and fuzz/ may include anything. Folders that do not exist yet are skipped.
#
# One grep reads every include line of the tree and one awk program applies the rules: no process per line.
set -eu
root=${1:-.}
while [ "${#root}" -gt 1 ] && [ "${root%/}" != "$root" ]; do root=${root%/}; done

qtFree="core support platform/base platform/net/core script"

# <folder>|<what it may include: folder prefixes ending in "/", or single headers>. A source file follows the rule
# of the longest folder that holds it (platform/net/core/ before platform/net/, engine/ui/ before engine/).
rules="
core|core/ platform/base/
support|core/ support/ platform/base/
platform/base|platform/base/ core/char16.h core/exception.h
platform/net/core|core/ platform/base/ platform/net/core/
platform/net|core/ support/ platform/base/ platform/net/
platform/ui|core/ support/ platform/base/ platform/ui/
platform/edit|core/ support/ platform/base/ platform/edit/
platform/spell|core/ support/ platform/base/ platform/spell/ platform/ui/
script|core/ support/ platform/base/ script/ engine/include/zolengine_ids.h
engine|core/ support/ platform/base/ platform/net/core/ engine/
engine/ui|core/ support/ platform/base/ platform/ui/ engine/include/ engine/ui/
program|core/ support/ script/ platform/ engine/include/ program/
editor|core/ support/ script/ platform/ engine/include/ program/ editor/
document|core/ support/ script/ platform/ engine/include/ program/ editor/ document/
web|core/ support/ script/ platform/ engine/include/ program/ editor/ document/ web/
batch|core/ support/ script/ platform/ engine/include/ program/ editor/ document/ web/ batch/
mainwindow|core/ support/ script/ platform/ engine/include/ program/ editor/ document/ web/ batch/ mainwindow/
app|core/ support/ script/ platform/ engine/include/ program/ editor/ document/ web/ batch/ mainwindow/ app/
"

sourceFolders=()
for folder in app batch core document editor engine mainwindow platform program script support web; do
    [ -d "$root/$folder" ] && sourceFolders+=("$root/$folder")
done
if [ "${#sourceFolders[@]}" -eq 0 ]; then
    echo "every folder includes only what it may use"
    exit 0
fi

grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${sourceFolders[@]}" |
awk -v root="$root/" -v rules="$rules" -v qtFree="$qtFree" '
# The longest folder of list (blank-separated) that holds file; empty when none does.
function ownerOf(file, list,    names, count, i, best) {
    count = split(list, names, " ")
    best = ""
    for (i = 1; i <= count; i++)
        if (index(file, names[i] "/") == 1 && length(names[i]) > length(best)) best = names[i]
    return best
}
# Whether header matches one of the blank-separated permissions: a prefix ending in "/" or one exact header.
function permitted(header, allowed,    names, count, i) {
    count = split(allowed, names, " ")
    for (i = 1; i <= count; i++) {
        if (names[i] ~ /\/$/) {
            if (index(header, names[i]) == 1) return 1
        } else if (header == names[i]) {
            return 1
        }
    }
    return 0
}
BEGIN {
    count = split(rules, lines, "\n")
    for (i = 1; i <= count; i++) {
        if (lines[i] == "") continue
        bar = index(lines[i], "|")
        folder = substr(lines[i], 1, bar - 1)
        allowed[folder] = substr(lines[i], bar + 1)
        ruleFolders = ruleFolders " " folder
    }
    ourTree = "^(app|batch|core|document|editor|engine|mainwindow|platform|program|script|support|tests|web)/"
    failed = 0
}
{
    # grep gives <root>/<file>:<line>:<text>; file names hold no ":".
    colon = index($0, ":")
    file = substr($0, length(root) + 1, colon - length(root) - 1)
    rest = substr($0, colon + 1)
    colon = index(rest, ":")
    where = file ":" substr(rest, 1, colon - 1)
    text = substr(rest, colon + 1)

    qtFolder = ownerOf(file, qtFree)
    if (qtFolder != "" && text ~ /#[[:space:]]*include[[:space:]]*<(Q|q[a-z]*\/)/) {
        if (!(qtFolder in qtHits)) qtOrder[++qtFolders] = qtFolder
        qtHits[qtFolder] = qtHits[qtFolder] where ":" text "\n"
    }

    folder = ownerOf(file, ruleFolders)
    if (folder == "" || text !~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/) next
    header = text
    sub(/^[^"]*"/, "", header)
    sub(/".*$/, "", header)
    if (header !~ ourTree || permitted(header, allowed[folder])) next
    edges[++edgeCount] = folder "/ may use only " allowed[folder] ": " where ":" text
}
END {
    for (i = 1; i <= qtFolders; i++) {
        print "Qt or QScintilla included in " qtOrder[i] "/, which stays free of Qt:"
        printf "%s", qtHits[qtOrder[i]]
        failed = 1
    }
    for (i = 1; i <= edgeCount; i++) {
        print edges[i]
        failed = 1
    }
    if (!failed) print "every folder includes only what it may use"
    exit failed
}
'
