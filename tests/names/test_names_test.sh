#!/usr/bin/env bash
# Every test case has a readable name that is the same on every run and that
# `ctest -R` can pick: the case lists of the test executables, taken twice,
# are equal; and in the ctest list no case of a parameterized suite is named
# by its index alone (a suite without a name generator) and no name holds a
# printed parameter (the byte dumps of pointers that change on every run).
#   test_names_test.sh CTEST BUILD_DIR TEST_EXECUTABLE...
# Exit 0 passed, 1 failed.
set -uo pipefail
ctest=$1
build=$2
shift 2

# The full case names of one executable, one a line, without the printed parameters.
case_names() {
  "$1" --gtest_list_tests | awk '
    /^[^ ]/ { suite = $1; next }
    { print suite $1 }'
}

status=0
for executable in "$@"; do
  first=$(case_names "$executable") && second=$(case_names "$executable") || {
    echo "cannot list the cases of $executable" >&2
    exit 1
  }
  if [ "$first" != "$second" ]; then
    echo "$(basename "$executable"): case names differ between two runs" >&2
    diff <(echo "$first") <(echo "$second") >&2
    status=1
  fi
done

names=$(cd "$build" && "$ctest" -N | sed -n 's/^ *Test *#[0-9]*: //p')
if [ -z "$names" ]; then
  echo "ctest lists no tests in $build" >&2
  exit 1
fi
if grep -E '/[0-9]+$' <<<"$names" >&2; then
  echo "the cases above are named by their index: give the suite a name generator" >&2
  status=1
fi
if grep -E '#|GetParam|byte object' <<<"$names" >&2; then
  echo "the names above hold a printed parameter" >&2
  status=1
fi
exit $status
