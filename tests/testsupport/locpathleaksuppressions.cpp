// locpathleaksuppressions.cpp - the leak report the test programs without Qt ignore: they run with LOCPATH set
// (the build tree's locales), and glibc's newlocale() then keeps a copy of that path it never frees. Everything
// else stays under leak detection.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }
