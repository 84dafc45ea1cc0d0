#!/usr/bin/env bash
# layering_test.sh - tools/check-layering.sh on made-up trees: every allowed edge passes, and every back edge, Qt in
# a Qt-free folder and a header outside a single-header permission fails and is named; a function defined in the
# folder that declares it passes (also an interface of a lower folder implemented higher up, file-local helpers and
# the engine's exports), and one defined in another folder fails and is named. Usage: layering_test.sh <source root>
set -u
script=$1/tools/check-layering.sh
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# shellcheck source=layering_cases.sh
source "$(dirname "$0")/layering_cases.sh"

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

failed=0
check_cases "$script" "$folder" "$allowed" "$refused" "allowed edges" "back edges"

# The definition rule. put <tree> <file>: writes the file from the standard input.
put() {
    mkdir -p "$1/$(dirname "$2")"
    cat > "$1/$2"
}
definitions=$folder/definitions
put "$definitions" program/services.h <<'TEXT'
class Services {
public:
    virtual void show() = 0;
};
void registerServices(Services* services);
int runQueue();
TEXT
put "$definitions" program/services.cpp <<'TEXT'
#include "program/services.h"
void registerServices(Services* services) { (void)services; }
TEXT
put "$definitions" document/request.h <<'TEXT'
class Request {
public:
    void record();
    int fetch();
};
TEXT
put "$definitions" document/request.cpp <<'TEXT'
void Request::record() {}
TEXT
put "$definitions" core/store.h <<'TEXT'
class ZOL_EXPORT Store {
    unsigned count() const;
};
TEXT
put "$definitions" engine/include/abi.h <<'TEXT'
ZOLENGINE_EXPORT int engineCall(int handle);
TEXT
put "$definitions" engine/abi.cpp <<'TEXT'
ZOLENGINE_EXPORT int engineCall(int handle) { return handle; }
TEXT
# Allowed: the window implements the lower folder's interface; the helpers of the same names are file-local; a
# comment and a string are no definitions.
put "$definitions" web/window.cpp <<'TEXT'
class Window final : public Services {
    void show() override;
};
void Window::show() {}
namespace {
struct Local {
    int fetch();
};
int runQueue() {
    return 1;
}
}  // namespace
static void registerServices(int) {}
// int Request::fetch() { in a comment }
const char* text = "int Request::fetch() {";
/*
int runQueue() {
*/
TEXT
# Refused: a member of a lower folder's class, a free function a lower folder declares, a member whose return
# type stands on the line before.
put "$definitions" web/fetch.cpp <<'TEXT'
#include "document/request.h"

int Request::fetch() {
    return 0;
}
TEXT
put "$definitions" app/queue.cpp <<'TEXT'
int runQueue() { return 0; }
TEXT
put "$definitions" script/store.cpp <<'TEXT'
unsigned
Store::count() const {
    return 0;
}
TEXT
if output=$("$script" "$definitions" 2>&1); then
    echo "a tree with definitions outside their folders passed: $output"
    failed=1
fi
for named in web/fetch.cpp:3: app/queue.cpp:1: script/store.cpp:2:; do
    [[ $output == *"$named"* ]] || { echo "the definition at $named was not named: $output"; failed=1; }
done
[[ $output != *"web/window.cpp"* ]] || { echo "refused a definition of web/window.cpp: $output"; failed=1; }
rm "$definitions/web/fetch.cpp" "$definitions/app/queue.cpp" "$definitions/script/store.cpp"
if ! output=$("$script" "$definitions" 2>&1); then
    echo "a tree of definitions in their own folders was refused: $output"
    failed=1
fi
exit $failed
