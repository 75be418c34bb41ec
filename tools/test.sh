#!/usr/bin/env bash
# Builds everything and runs every test: the test suite in a normal build and
# again under AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz
# target for a bounded time.
#   LUMI_FUZZ_SECONDS  time per fuzz target (default 60; 0 skips fuzzing)
#   LUMI_SANITIZE_RUN  0 skips the sanitizer run
#   LUMI_WINDOWS_RUN   0 skips the Windows cross build and its tests under wine
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
need_packages cmake make g++ libgtest-dev libbenchmark-dev netpbm clang libclang-rt-dev \
    mandoc ninja-build dpkg-dev file lintian libspng-dev pkg-config \
    gcc-arm-none-eabi binutils-arm-none-eabi libnewlib-arm-none-eabi \
    libstdc++-arm-none-eabi-newlib libmgba-dev

werror=OFF
[ "${CI:-}" = true ] && werror=ON
jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${LUMI_FUZZ_SECONDS:-60}

step() { printf '\n=== %s\n' "$*"; }

step "build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLUMI_WERROR=$werror -DLUMI_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${LUMI_SANITIZE_RUN:-1}" != 0 ]; then
    step "test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
    cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMI_WERROR=$werror \
        -DLUMI_SANITIZE=ON >/dev/null
    cmake --build build-sanitize -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
fi

if [ "$fuzz_seconds" != 0 ]; then
    step "fuzz targets, ${fuzz_seconds} s each"
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLUMI_WERROR=$werror -DLUMI_BUILD_FUZZ=ON -DLUMI_BUILD_TESTS=OFF >/dev/null
    cmake --build build-fuzz -j "$jobs"
    for target in build-fuzz/bin/*_fuzz; do
        name=$(basename "$target" _fuzz)
        work=build-fuzz/corpus/$name
        mkdir -p "$work" build-fuzz/findings
        echo "$name"
        "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix=build-fuzz/findings/"$name"- \
            "$work" "fuzz/corpus/$name" 2>build-fuzz/"$name".log \
            || { tail -n 60 build-fuzz/"$name".log; echo "fuzz target $name found a fault" >&2; exit 1; }
        grep -E 'stat::number_of_executed_units|Done' build-fuzz/"$name".log || true
    done
fi

if [ "${LUMI_WINDOWS_RUN:-1}" != 0 ]; then
    step "Windows build and tests under wine"
    bash tools/test_windows.sh
fi
