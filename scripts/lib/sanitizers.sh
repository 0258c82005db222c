# shellcheck shell=bash
# Run-time options of AddressSanitizer, LeakSanitizer and UBSan for the sanitized tests
# (scripts/test --sanitize) and the fuzz targets (scripts/fuzz). Sourced; exports only.
# Any finding ends the process with a failure status, so the test or the fuzz run fails.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Nothing is suppressed. Qt, the Firebird client and the ODBC drivers are not instrumented but
# leave no leak behind in these runs; the one that showed up (unixODBC's ini reader, unloaded by
# the drivers) is kept loaded by the sanitized build instead (top CMakeLists.txt).
