#!/usr/bin/env bash
# Builds everything with gcov counters, runs the test suite (executables that
# end with _exit write their counts first) and prints line and branch coverage
# for each folder of src/ and tools/. A report of every line goes to
# build-coverage/coverage/index.html.
#   tools/coverage.sh [CTEST ARGUMENTS...]     e.g. -R Disk to run some tests
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-coverage
cmake -S . -B "$build" -DDCTERM_COVERAGE=ON -DDCTERM_REQUIRE_ALL=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j"${DCTERM_JOBS:-2}"
find "$build" -name '*.gcda' -delete
# libgcov's own complaints (a file size limit of a test, functions merged from
# several executables) go here rather than into the stderr the tests check.
export GCOV_ERROR_FILE="$PWD/$build/gcov-errors.log"
ctest --test-dir "$build" --output-on-failure -j"${DCTERM_JOBS:-2}" "$@" >"$build/ctest.log" 2>&1 ||
  echo "coverage: some tests failed (see $build/ctest.log); the figures count what ran"
mkdir -p "$build/coverage"
gcovr --root . --object-directory "$build" --filter 'src/' --filter 'tools/' \
  --exclude-throw-branches --exclude-unreachable-branches --gcov-ignore-parse-errors \
  --json-summary "$build/coverage/summary.json" --html-details "$build/coverage/index.html" >/dev/null
python3 - "$build/coverage/summary.json" <<'PY'
import json, os, sys
folders = {}
for f in json.load(open(sys.argv[1]))["files"]:
    folder = os.path.dirname(f["filename"])
    total = folders.setdefault(folder, [0, 0, 0, 0])
    total[0] += f["line_covered"]; total[1] += f["line_total"]
    total[2] += f["branch_covered"]; total[3] += f["branch_total"]
def share(covered, all_):
    return f"{100.0 * covered / all_:5.1f}% of {all_:5d}" if all_ else "      -       "
print(f"{'folder':<22} {'lines':>16} {'branches':>16}")
sums = [0, 0, 0, 0]
for folder in sorted(folders):
    t = folders[folder]
    sums = [a + b for a, b in zip(sums, t)]
    print(f"{folder:<22} {share(t[0], t[1]):>16} {share(t[2], t[3]):>16}")
print(f"{'all':<22} {share(sums[0], sums[1]):>16} {share(sums[2], sums[3]):>16}")
PY
