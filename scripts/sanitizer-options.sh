# Sourced by the sanitizer scripts: the first memory error or undefined
# behaviour ends the program with its stack, and leaks are reported at exit
# (and fail the test or fuzz run that leaked).
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
