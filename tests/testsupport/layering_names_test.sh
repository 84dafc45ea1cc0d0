#!/usr/bin/env bash
# layering_names_test.sh - the names step of tools/check-layering.sh on a made-up tree: engine numbers spelled in a
# call and settings bits declared outside their owner's header are refused and named; the named forms, numbers that
# are no engine identifiers and the owners' own constants pass. Usage: layering_names_test.sh <source root>
set -u
script=$1/tools/check-layering.sh
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# <source file>|<second line>: each file holds one line of code below its purpose line.
allowed='
program/interfaceclass.h|    static constexpr std::uint32_t kFlags40FullScreen = 0x800;
batch/batchwizardjobclass.h|    static constexpr std::uint32_t kOptionMultiPage = 0x10;
mainwindow/named.cpp|    if (settings->Flags40 & interfaceclass::kFlags40FullScreen) show();
mainwindow/idcall.cpp|    engine.ZOLGetIntegerEZ(configuration, ZOLENGINE_OPTION_VALIDATION_TYPE_COUNT);
mainwindow/small.cpp|    checkedSetInteger(job, ZOLENGINE_JOB_KIND, 12);
mainwindow/timer.cpp|    Timer1->setInterval(2000);
mainwindow/otherword.cpp|    constexpr std::uint32_t kSelectQuiet = 0x1000; if (flags & kSelectQuiet) return;
mainwindow/comment.cpp|    // engine.ZOLGetIntegerEZ(configuration, 4005) in a comment
'
refused='
mainwindow/spelled.cpp|    engine.ZOLGetIntegerEZ(configuration, 4005);
batch/wrapped.cpp|    checkedSetInteger(target.jobHandle, 5009, 1);
mainwindow/localbit.cpp|constexpr std::uint32_t kF40FullScreen = 0x800; bool full() { return settings->Flags40 & kF40FullScreen; }
document/cleared.cpp|constexpr std::uint32_t kBit = 0x2; void off() { options->Flags3 &= ~kBit; }
editor/flipped.cpp|inline constexpr std::uint32_t kGutter = 0x100; void f() { flipSetting(&interfaceclass::Flags40, kGutter); }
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
if ! output=$("$script" "$folder/clean" 2>&1); then
    echo "a tree of named numbers and owned bits was refused: $output"
    failed=1
fi

plant "$folder/mixed" "$allowed$refused"
if output=$("$script" "$folder/mixed" 2>&1); then
    echo "a tree with spelled numbers and local bits passed: $output"
    failed=1
fi
while IFS='|' read -r file line; do
    [ -n "$file" ] || continue
    case $output in
    *"$file:2"*) [[ $refused == *"$file|"* ]] || { echo "refused the allowed $file: $line"; failed=1; } ;;
    *) [[ $allowed == *"$file|"* ]] || { echo "let $file have $line"; failed=1; } ;;
    esac
done <<<"$allowed$refused"
exit $failed
