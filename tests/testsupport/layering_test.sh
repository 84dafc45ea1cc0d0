#!/usr/bin/env bash
# layering_test.sh - tools/check-layering.sh on a made-up tree: every allowed edge passes, and every back edge, Qt in
# a Qt-free folder and a header outside a single-header permission fails and is named. Usage: layering_test.sh
# <source root>
set -u
script=$1/tools/check-layering.sh
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# <source file>|<include line>: each file of the tree holds one include, in its second line.
allowed='
program/ui.cpp|#include "platform/ui/tabcontrol.h"
program/engine.cpp|#include "engine/include/zolengine.h"
editor/program.cpp|#include "program/prgclass.h"
document/editor.cpp|#  include "editor/parserclass.h"  // spaced
web/document.h|#include "document/fileinfoclass.h"
batch/web.cpp|#include "web/openfromweb.h"
mainwindow/batch.cpp|#include "batch/tbatchwizardform.h"
app/mainwindow.cpp|#include "mainwindow/tzolqeform.h"
platform/spell/ui.cpp|#include "platform/ui/modalreply.h"
platform/base/char16.cpp|#include "core/char16.h"
platform/net/qt.cpp|#include <QObject>
core/generated.cpp|#include "zolvane_version.h"
core/comment.cpp|// #include <QString> in a comment
'
refused='
program/mainwindow.cpp|#include "mainwindow/tzolqeform.h"
program/editor.cpp|#include "editor/parserclass.h"
program/engineinside.cpp|#include "engine/job.h"
editor/document.cpp|#include "document/fileinfoclass.h"
document/web.cpp|#include "web/openfromweb.h"
web/batch.cpp|#include "batch/tbatchwizardform.h"
batch/mainwindow.cpp|#include "mainwindow/tzolqeform.h"
mainwindow/app.cpp|#include "app/runzolvane.h"
platform/ui/program.cpp|#include "program/prgclass.h"
platform/net/core/qtface.cpp|#include "platform/net/httpclient.h"
platform/base/strstorew.cpp|#include "core/strstorew.h"
core/qt.cpp|#include <QString>
script/qscintilla.h|#include <Qsci/qsciscintilla.h>
'

# plant <tree> <cases>: writes each case's file below the tree.
plant() {
    while IFS='|' read -r file line; do
        [ -n "$file" ] || continue
        mkdir -p "$1/$(dirname "$file")"
        printf '// %s\n%s\n' "$file" "$line" > "$1/$file"
    done <<<"$2"
}

failed=0
plant "$folder/clean" "$allowed"
if ! output=$("$script" "$folder/clean/" 2>&1); then
    echo "a tree of allowed edges was refused: $output"
    failed=1
fi

plant "$folder/mixed" "$allowed$refused"
if output=$("$script" "$folder/mixed" 2>&1); then
    echo "a tree with back edges passed: $output"
    failed=1
fi
while IFS='|' read -r file line; do
    [ -n "$file" ] || continue
    case $output in
    *"$file:2:"*) [[ $refused == *"$file|"* ]] || { echo "refused the allowed $file: $line"; failed=1; } ;;
    *) [[ $allowed == *"$file|"* ]] || { echo "let $file have $line"; failed=1; } ;;
    esac
done <<<"$allowed$refused"
exit $failed
