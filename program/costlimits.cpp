// costlimits.cpp - the program's one set of cost limits.
#include "program/costlimits.h"

CostLimits& costLimits() noexcept {
    static CostLimits limits;
    return limits;
}
