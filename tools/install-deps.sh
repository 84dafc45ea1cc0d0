#!/usr/bin/env bash
# Installs the Debian packages listed in a package list (tools/debian-packages.txt unless another is given)
# that are missing, running apt-get update only when something is missing. With everything installed it needs
# neither root nor sudo, so an ordinary build never asks for a password.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
list="${1:-$here/debian-packages.txt}"

missing=()
while read -r pkg; do
    case "$pkg" in ''|'#'*) continue ;; esac
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done < "$list"
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "install-deps: these packages are missing and installing them needs root, but sudo is not installed." >&2
        echo "install-deps: as root, run: apt-get install ${missing[*]}" >&2
        exit 1
    fi
    # On a terminal sudo may ask for the password (once: only now that something is missing); elsewhere (CI)
    # it must work without one.
    if [ -t 0 ]; then as_root=(sudo); else as_root=(sudo -n); fi
fi
if ! "${as_root[@]}" apt-get update ||
   ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; then
    echo "install-deps: could not install: ${missing[*]}" >&2
    echo "install-deps: as root, run: apt-get install ${missing[*]}" >&2
    exit 1
fi
