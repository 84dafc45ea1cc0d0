#!/usr/bin/env bash
# install_test.sh - `cmake --install` of a build puts the program, its engine, the engine's windows and the scheme
# files together in one program folder, links bin/zolvane to the program, and installs the desktop entry and the
# icon; the installed program's libraries all resolve. Usage: install_test.sh <build folder>
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
if ! cmake --install "$build" --prefix "$prefix" >/dev/null; then
    echo "install failed"; exit 1
fi
failed=0
program=$prefix/lib/zolvane
for path in "$program/zolvane" "$program/soundplayer" "$program/zolvaneV160.so" "$program/zolengineui.so" \
            "$program/ParserSchemes" "$prefix/share/applications/zolvane.desktop" \
            "$prefix/share/icons/hicolor/scalable/apps/zolvane.svg"; do
    [ -e "$path" ] || { echo "missing: ${path#$prefix/}"; failed=1; }
done
[ "$(readlink -f "$prefix/bin/zolvane")" = "$(readlink -f "$program/zolvane")" ] \
    || { echo "bin/zolvane does not lead to the program"; failed=1; }
for binary in "$program/zolvane" "$program/zolengineui.so"; do
    if ldd "$binary" | grep -q "not found"; then
        echo "unresolved libraries of ${binary#$prefix/}:"; ldd "$binary" | grep "not found"; failed=1
    fi
done
exit $failed
