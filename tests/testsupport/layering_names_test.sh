#!/usr/bin/env bash
# layering_names_test.sh - the names step of tools/check-layering.sh on a made-up tree: engine numbers spelled in a
# call and settings bits declared outside their owner's header are refused and named; the named forms, numbers that
# are no engine identifiers and the owners' own constants pass. Usage: layering_names_test.sh <source root>
set -u
script=$1/tools/check-layering.sh
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# shellcheck source=layering_cases.sh
source "$(dirname "$0")/layering_cases.sh"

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

failed=0
check_cases "$script" "$folder" "$allowed" "$refused" "named numbers and owned bits" "spelled numbers and local bits"
exit $failed
