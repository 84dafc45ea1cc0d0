#!/usr/bin/env bash
# htmlcorpus.sh - makes the page corpus of the engine benchmark: installs the benchmark packages
# (tools/debian-packages-bench.txt, the manuals among them) when missing and writes the first 1,000 .html files
# of the manuals, by sorted path, one per line, to the file named by the first argument.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$1"
"$here/../tools/install-deps.sh" "$here/../tools/debian-packages-bench.txt"
mkdir -p "$(dirname "$out")"
find /usr/share/doc/python3.11/html /usr/share/doc/postgresql-doc-15/html -type f -name '*.html' 2>/dev/null |
    LC_ALL=C sort | head -n 1000 > "$out"
echo "htmlcorpus: $(wc -l < "$out") pages listed in $out"
