# shellcheck shell=bash
# Run-time options of AddressSanitizer, LeakSanitizer and UBSan for the sanitized tests
# (scripts/test --sanitize) and the fuzz targets (scripts/fuzz). Sourced; exports only.
SAN_REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Any finding ends the process with a failure status, so the test or the fuzz run fails.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Leaks inside the libraries that are not built with the sanitizers (see the file).
export LSAN_OPTIONS="suppressions=$SAN_REPO/scripts/lib/lsan.supp:print_suppressions=0"
