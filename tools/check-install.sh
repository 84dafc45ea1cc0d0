#!/usr/bin/env bash
# tools/check-install.sh [build folder] - installs an optimised build into a scratch prefix and checks that the
# installed tree holds what the program needs: the program and its link in bin/, what it loads beside itself
# (the engine, the engine's windows, the scheme files, the sound player) with every shared library resolved, the
# desktop entry and the icon; the installed engine opens its options window once, offscreen. Exits 1 naming each
# thing missing; the scratch prefix is removed either way.
set -euo pipefail
build="${1:-build/release}"
[ -d "$build" ] || { echo "check-install: no build folder $build" >&2; exit 1; }
prefix="$(mktemp -d "${TMPDIR:-/tmp}/zolvane-install.XXXXXX")"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

libdir="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")"
folder="$prefix/${libdir:-lib}/zolvane"
failed=0
missing() { echo "check-install: $1" >&2; failed=1; }

[ -x "$folder/zolvane" ] || missing "the program is not in ${folder#"$prefix"/}"
[ -x "$prefix/bin/zolvane" ] || missing "bin/zolvane does not lead to the program"
[ "$(readlink -f "$prefix/bin/zolvane")" = "$(readlink -f "$folder/zolvane")" ] \
    || missing "bin/zolvane leads elsewhere than the program"
[ -x "$folder/soundplayer" ] || missing "the sound player is missing"
[ -f "$folder/zolvaneV160.so" ] || missing "the engine library is missing"
[ -f "$folder/zolengineui.so" ] || missing "the engine's window library is missing"
[ -n "$(find "$folder/ParserSchemes" -type f 2>/dev/null | head -n 1)" ] || missing "the scheme files are missing"
for topic in getting_started.htm tools.htm; do
    [ -f "$folder/Documentation/$topic" ] || missing "the help topic $topic is missing"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/zolvane.svg" ] || missing "the icon is missing"
entry="$prefix/share/applications/zolvane.desktop"
if [ ! -f "$entry" ]; then
    missing "the desktop entry is missing"
else
    desktop-file-validate "$entry" >&2 || missing "the desktop entry is not valid"
    grep -qx 'Exec=zolvane %F' "$entry" || missing "the desktop entry runs another command"
    grep -qx 'Icon=zolvane' "$entry" || missing "the desktop entry names another icon"
fi
# Every installed program and library finds its shared libraries from where it was installed (the build tree's
# run paths are gone after the install).
for binary in "$folder/zolvane" "$folder/soundplayer" "$folder"/*.so; do
    [ -e "$binary" ] || continue
    unresolved="$(ldd "$binary" 2>&1 | grep 'not found' || true)"
    [ -z "$unresolved" ] || missing "${binary#"$prefix"/} cannot load: $(echo "$unresolved" | tr -s ' \t\n' ' ')"
done

# The installed engine opens its options window (offscreen) through its own window library; a window that never
# closes fails the check after five minutes instead of holding the run.
if [ -f "$folder/zolvaneV160.so" ]; then
    timeout 300 "$build/app/optionswindowcheck" "$folder/zolvaneV160.so" >&2 \
        || missing "the installed engine's options window did not open (or did not close within five minutes)"
fi

[ "$failed" -eq 0 ] || exit 1
echo "check-install: the program, what it loads (its options window opens), the desktop entry and the icon" \
    "install into a prefix"
