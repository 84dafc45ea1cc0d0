#!/usr/bin/env bash
# htmlcorpus.sh - makes the page corpus of the engine benchmark: installs the benchmark packages
# (tools/debian-packages-bench.txt, the manuals among them) when missing and writes 1,000 .html files of the two
# manuals, one per line, to the file named by the first argument: the first pages of each manual by sorted path,
# taken in turn from one and the other (the Python manual's pages have an HTML5 doctype, the PostgreSQL manual's
# an XHTML one), so that a mixed corpus is measured and every thread of a run gets both kinds.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$1"
"$here/../tools/install-deps.sh" "$here/../tools/debian-packages-bench.txt"
mkdir -p "$(dirname "$out")"
list() { find "$1" -type f -name '*.html' 2>/dev/null | LC_ALL=C sort | head -n 1000; }
paste -d '\n' <(list /usr/share/doc/python3.11/html) <(list /usr/share/doc/postgresql-doc-15/html) |
    sed '/^$/d' | head -n 1000 > "$out"
echo "htmlcorpus: $(wc -l < "$out") pages listed in $out"
