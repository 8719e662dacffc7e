#!/usr/bin/env bash
# CI: build the fuzz targets with the sanitizers and run each one for a short
# while (30 seconds, or $QOV_FUZZ_SECONDS), so that a regression on any kind
# of input shows up at once. Uses the build folder build-fuzz-ci (or
# $QOV_FUZZ_BUILD). Exit status 1 when a target found anything.
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
export QOV_FUZZ_BUILD=${QOV_FUZZ_BUILD:-$src/build-fuzz-ci}
seconds=${QOV_FUZZ_SECONDS:-30}
if ! clang++ --version >/dev/null 2>&1; then
  echo "fuzz: clang++ is needed (apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi
status=0
for t in script dvi data font inittex; do
  log=$(mktemp)
  if "$src/tests/fuzz/run" "$t" "$seconds" >"$log" 2>&1; then
    echo "fuzz $t: ok ($(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') runs in ${seconds}s)"
  else
    echo "fuzz $t: FAILED"
    tail -60 "$log"
    status=1
  fi
  rm -f "$log"
done
exit $status
