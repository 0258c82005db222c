# shellcheck shell=bash
# Run-time options of AddressSanitizer, LeakSanitizer and UBSan for the sanitized tests
# (scripts/test --sanitize) and the fuzz targets (scripts/fuzz). Sourced; exports only.
# Any finding ends the process with a failure status, so the test or the fuzz run fails.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0"
# Qt, the Firebird client and the ODBC drivers are not instrumented. The one leak of theirs that
# showed up in the program's own runs (unixODBC's ini reader, unloaded by the drivers) is kept
# loaded by the sanitized build instead (top CMakeLists.txt). lsan.supp names, by library, the
# leaks left inside system libraries that the program cannot free; nothing of the program's own
# is suppressed.
