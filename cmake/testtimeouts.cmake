# cmake/testtimeouts.cmake - time limits of the CTest entries, so that a test that hangs fails with its name
# instead of holding the whole run (a hang in CI would otherwise last until CI's own limit ends everything).
#
# Each test inside a test executable has its own watchdog (tests/testsupport/testwatchdog.h): a test that hangs
# names itself on stderr and aborts the executable after a few minutes. A test executable run as one entry
# (ZOL_CI_TESTS) gets ZOL_TEST_EXECUTABLE_TIMEOUT only as a backstop for a hang outside any test (start-up, exit):
# the slowest executable (the main window's) took 691 s under the sanitizers on a machine at load 20, and 1200 s
# leaves room for that while a hang still ends well inside CI's 90-minute budget. A single test and every other
# entry (the replayed fuzz corpora, the layering and install checks) get ZOL_TEST_TIMEOUT. The limits catch hangs;
# they do not measure speed.
set(ZOL_TEST_TIMEOUT 300 CACHE STRING "Seconds a single CTest entry may run before it fails")
set(ZOL_TEST_EXECUTABLE_TIMEOUT 1200 CACHE STRING "Seconds a whole test executable run as one CTest entry may run")

# zol_default_test_timeouts(): gives every test of the calling folder that has no time limit of its own
# ZOL_TEST_TIMEOUT. Call it at the end of each folder's list that adds tests with add_test (CMake sets test
# properties only from the folder that added the test); zol_add_gtests sets its own. The Makefile hands ctest the
# same default, for an entry that a folder left out.
function(zol_default_test_timeouts)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} TIMEOUT limit)
        if(NOT limit)
            set_tests_properties(${test} PROPERTIES TIMEOUT ${ZOL_TEST_TIMEOUT})
        endif()
    endforeach()
endfunction()
