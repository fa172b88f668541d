#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: plain, under
# AddressSanitizer with UndefinedBehaviorSanitizer, the concurrency tests
# under ThreadSanitizer, and a short run of every fuzz target (clang, ASan
# and UBSan). With PRUNE_BUILDS=1 each build directory is removed once its
# tests have run, so that the disk holds one build at a time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
jobs=${JOBS:-$(nproc)}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1
status=0
df -h "$root" | tail -n 1 | awk '{ print "== disk: " $4 " free of " $2 }'
for kind in release asan tsan fuzz; do
  echo "== $kind"
  "$root/scripts/build.sh" "$kind"
  label=()
  [ "$kind" = tsan ] && label=(-L concurrency)
  [ "$kind" = fuzz ] && label=(-L fuzz)
  ctest --test-dir "$root/build/$kind" --output-on-failure --timeout 300 -j "$jobs" "${label[@]}" || status=1
  if [ "${PRUNE_BUILDS:-0}" = 1 ]; then rm -rf "$root/build/$kind"; fi
done
exit $status
