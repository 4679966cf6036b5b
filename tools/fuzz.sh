#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers, then runs each for
# SECONDS (default 60), or shares a budget of TOTAL seconds evenly among the
# targets run, seeded from the programs, disks and scripts of the test suite
# and from the seeds in tests/fuzz/seeds.
#   tools/fuzz.sh [SECONDS | --total TOTAL] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
total=""
if [ "${1:-}" = "--total" ]; then
  total=${2:?--total needs a number of seconds}
  shift 2
  seconds=0
else
  seconds=${1:-60}
  shift || true
fi
build=build-fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DDCTERM_FUZZ=ON -DDCTERM_SANITIZE=ON \
  -DDCTERM_TESTS=OFF -DDCTERM_REQUIRE_ALL=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2
# Seeds: every program and timeline of the test suite, when it is built.
seeds_dir="$PWD/$build/seeds"
if [ -x build/tests/dcterm_tests ] && [ ! -d "$seeds_dir/runtime_fuzz" ]; then
  mkdir -p "$seeds_dir"
  DCTERM_FUZZ_SEEDS="$seeds_dir" build/tests/dcterm_tests --gtest_brief=1 >/dev/null 2>&1 || true
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$t" .cpp)"); done
fi
if [ -n "$total" ]; then
  seconds=$(( total / ${#targets[@]} ))
  [ "$seconds" -ge 1 ] || seconds=1
fi
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$seeds_dir/$t" ] && seeds+=("$seeds_dir/$t")
  [ -d "tests/fuzz/seeds/$t" ] && seeds+=("tests/fuzz/seeds/$t")
  echo "== $t for ${seconds}s"
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
done
