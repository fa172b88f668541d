#!/usr/bin/env bash
# build.sh KIND [ARGS...]: configures and builds build/KIND (release, asan, tsan,
# or fuzz: the libFuzzer targets under clang with ASan and UBSan) with JOBS
# parallel jobs (all cores by default); ARGS go to cmake --build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
case "$kind" in
  release) extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)    extra=(-DCMAKE_BUILD_TYPE=Debug -DSKORNE_SANITIZE=address,undefined -DSKORNE_BUILD_BENCHMARKS=OFF) ;;
  tsan)    extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKORNE_SANITIZE=thread -DSKORNE_BUILD_BENCHMARKS=OFF) ;;
  fuzz)    extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                  -DSKORNE_SANITIZE=address,undefined -DSKORNE_BUILD_FUZZERS=ON -DSKORNE_BUILD_TESTS=OFF
                  -DSKORNE_BUILD_BENCHMARKS=OFF) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$kind" -G Ninja -DSKORNE_WERROR=ON "${extra[@]}" >/dev/null
targets=()
[ "$kind" = fuzz ] && targets=(--target skorne_fuzzers)
cmake --build "$root/build/$kind" --parallel "${JOBS:-$(nproc)}" "${targets[@]}" "${@:2}"
