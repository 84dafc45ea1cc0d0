// makerhost.h - sets the maker's host for one test and takes it away again at the end.
#pragma once

#include "program/programlinks.h"

#include <string>

/// The maker's host is host while the guard lives; none afterwards.
class MakerHostGuard {
public:
    explicit MakerHostGuard(const std::u16string& host) { setMakerHost(host); }
    ~MakerHostGuard() { setMakerHost({}); }
    MakerHostGuard(const MakerHostGuard&) = delete;
    MakerHostGuard& operator=(const MakerHostGuard&) = delete;
};
