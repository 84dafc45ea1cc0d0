#!/usr/bin/env bash
# makerun_test.sh - `make run` with a stand-in for the program: a hand-over to a running instance (exit code 7)
# counts as success, other failures still fail, and ARGS reach the program. Usage: makerun_test.sh <source root>
set -u
unset MAKEFLAGS MFLAGS MAKELEVEL  # a make of its own, not a part of the make that runs the tests
root=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/app"
cat > "$folder/app/zolvane" <<'PROGRAM'
#!/bin/sh
printf '%s\n' "$@" > "$(dirname "$0")/arguments"
exit "$FAKE_EXIT"
PROGRAM
chmod +x "$folder/app/zolvane"

failed=0
expect() {  # expect <program's exit code> <make's exit code: 0 or nonzero>
    FAKE_EXIT=$1 make -s --no-print-directory -C "$root" -o release run RELEASE_DIR="$folder" \
        ARGS="a.htm 'my page.htm'" >/dev/null 2>&1
    local code=$?
    if { [ "$2" = 0 ] && [ $code -ne 0 ]; } || { [ "$2" != 0 ] && [ $code -eq 0 ]; }; then
        echo "program exit $1: make run exited with $code, expected $2"
        failed=1
    fi
}
expect 0 0
expect 7 0
expect 1 nonzero
expect 6 nonzero
if [ "$(cat "$folder/app/arguments")" != "$(printf 'a.htm\nmy page.htm')" ]; then
    echo "ARGS did not reach the program: $(cat "$folder/app/arguments")"
    failed=1
fi
exit $failed
