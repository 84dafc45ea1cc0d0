// exceptiontest.h - helpers shared by the tests of raised exceptions: what a call raises, as a comparable text.
#pragma once

#include "core/exception.h"

#include <string>

/// The message of the E (Exception by default) that f raises, or "(nothing raised)". Other exceptions pass.
template <class E = Exception, class F>
std::u16string messageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    return u"(nothing raised)";
}

/// "<className>: <message>" of the Exception that f raises, or "(nothing raised)".
template <class F>
std::u16string classAndMessageOf(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return std::u16string(e.className()) + u": " + e.message();
    }
    return u"(nothing raised)";
}
