#!/usr/bin/env bash
# layering_names_test.sh - the names step of tools/check-layering.sh on a made-up tree: engine numbers spelled in a
# call, settings bits declared outside their owner's header (of any type, constexpr unsigned too) and bits spelled
# as numbers on a settings word, on a copy of one (given with "=" or in braces, or a parameter some call hands a
# word) or as the shift of one are refused and named; the named forms, numbers that are no engine identifiers or
# stand on a member of the copy's name or on other names, and the owners' own constants pass. Usage: layering_names_test.sh <source root>
set -u
script=$1/tools/check-layering.sh
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# shellcheck source=layering_cases.sh
source "$(dirname "$0")/layering_cases.sh"

# <source file>|<second line>: each file holds one line of code below its purpose line.
allowed='
program/interfaceclass.h|    static constexpr std::uint32_t kFlags40FullScreen = 0x800;
program/batchwizclass.h|    static constexpr std::uint32_t kOptionMultiPage = 0x10;
batch/copied.cpp|void f() { const auto flags = settings->optionFlags; if (flags & batchwizclass::kOptionMultiPage) g(); }
batch/member.cpp|void f() { const auto flags = settings->optionFlags; if (target->flags & 0x4) g(flags); }
batch/counted.cpp|void f() { if (job->optionFlags2 & batchwizclass::kOption2CheckMemory && count % 100 == 0) g(); }
mainwindow/named.cpp|    if (settings->Flags40 & interfaceclass::kFlags40FullScreen) show();
mainwindow/idcall.cpp|    engine.ZOLGetIntegerEZ(configuration, ZOLENGINE_OPTION_VALIDATION_TYPE_COUNT);
mainwindow/small.cpp|    checkedSetInteger(job, ZOLENGINE_JOB_KIND, 12);
mainwindow/timer.cpp|    Timer1->setInterval(2000);
mainwindow/otherword.cpp|    constexpr std::uint32_t kSelectQuiet = 0x1000; if (flags & kSelectQuiet) return;
mainwindow/comment.cpp|    // engine.ZOLGetIntegerEZ(configuration, 4005) in a comment
batch/caller.cpp|bool f() { return multi(settings->optionFlags) || odd(count); }
batch/otherparam.cpp|bool odd(std::uint32_t count) { return count & 0x1; }
batch/namedparam.cpp|bool linked(std::uint32_t options) { return options & batchwizclass::kOptionLinkChecking; }
batch/linkcaller.cpp|bool g() { return linked(job->optionFlags); }
mainwindow/shiftother.cpp|int f(int value) { return (value >> 4) & 0xF; }
mainwindow/bracedother.cpp|bool f() { const std::uint32_t mask{0x800}; return mask & 0x1; }
mainwindow/unsignedother.cpp|constexpr unsigned kSelectAll = 0x1000; if (flags & kSelectAll) return;
'
refused='
mainwindow/spelled.cpp|    engine.ZOLGetIntegerEZ(configuration, 4005);
batch/wrapped.cpp|    checkedSetInteger(target.jobHandle, 5009, 1);
mainwindow/localbit.cpp|constexpr std::uint32_t kF40FullScreen = 0x800; bool full() { return settings->Flags40 & kF40FullScreen; }
document/cleared.cpp|constexpr std::uint32_t kBit = 0x2; void off() { options->Flags3 &= ~kBit; }
editor/flipped.cpp|inline constexpr std::uint32_t kGutter = 0x100; void f() { flipSetting(&interfaceclass::Flags40, kGutter); }
mainwindow/bare.cpp|bool f() { return (settings->Flags2V45 & 0x200u) != 0; }
batch/reversed.cpp|bool f() { return 0x10 & job->optionFlags; }
batch/copy.cpp|void f() { const auto flags = settings->optionFlags; if (flags & 0x40) g(); }
batch/ternary.cpp|void f() { const std::uint32_t options2 = own ? own->optionFlags2 : 0; if (options2 & 0x800) g(); }
batch/column.cpp|constexpr std::uint32_t kTime = 0x2000; bool f() { const auto columns = settingsOptionFlags2(j.settings()); return columns & kTime; }
document/accessor.cpp|constexpr std::uint32_t kNoCheck = 0x10000; bool f() { return job->jobListOptionFlags() & kNoCheck; }
batch/passed.cpp|bool multi(std::uint32_t options) { return options & 0x10; }
mainwindow/braced.cpp|bool f() { const std::uint32_t flags{settings->Flags40}; return flags & 0x800; }
mainwindow/shifted.cpp|bool f() { return (settings->Flags40 >> 11) & 1; }
mainwindow/shiftedcopy.cpp|bool f() { const auto flags = settings->Flags3; return (flags >> 5) & 1u; }
mainwindow/unsignedbit.cpp|constexpr unsigned kFull = 0x800; bool f() { return settings->Flags40 & kFull; }
mainwindow/unsignedcopy.cpp|constexpr unsigned int kWrap{0x2}; bool f() { const auto w = settings->Flags40; return w & kWrap; }
'

failed=0
check_cases "$script" "$folder" "$allowed" "$refused" "named numbers and owned bits" "spelled numbers and local bits"
exit $failed
