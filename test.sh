#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs the whole test suite,
# then clang-tidy (.clang-tidy) over the programs' sources.
# Then the same suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), and every fuzz target for a fixed number of inputs with a
# fixed seed (build-fuzz/, fuzz/run_fuzz.sh ci). Between the first two stages,
# ovdm.exe and the core's tests cross-built for Windows and run under Wine
# (build-windows/), and the Debian package built from build/ and checked.
# OV_QUICK=1 stops after the first stage. Every build treats compiler
# warnings as errors.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
# Each stage says when it starts, counted from the start of test.sh.
stage() { echo "=== test.sh: $1 (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"; }
stage "install and build"
ov_install_missing "${OV_BUILD_PACKAGES[@]}" "${OV_DESKTOP_PACKAGES[@]}" "${OV_TEST_PACKAGES[@]}"
ov_build build -DOV_BUILD_GUI=ON -DOV_BUILD_TESTS=ON -DOV_WERROR=ON
export QT_QPA_PLATFORM=offscreen
stage "tests"
ctest --test-dir build --output-on-failure -j "$(nproc)"
stage "clang-tidy"
scripts/clang_tidy.sh build

[ "${OV_QUICK:-0}" = 1 ] && exit 0

stage "Windows build and tests under Wine"
scripts/windows_build_and_test.sh build-windows build/cli/ovdm
stage "Debian package"
scripts/debian_package_check.sh build

# Any memory fault, leak or undefined behaviour ends the test in which it
# happens, with a stack. The build needs the same options: test discovery
# runs the test programs.
sanitized() {
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:print_stacktrace=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0 \
  "$@"
}
stage "sanitizer build and tests"
sanitized ov_build build-asan -DOV_SANITIZE=ON -DOV_BUILD_GUI=ON -DOV_BUILD_TESTS=ON -DOV_WERROR=ON
sanitized ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

stage "fuzz targets"
OV_WERROR=ON fuzz/run_fuzz.sh ci
stage "done"
