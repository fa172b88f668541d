#!/usr/bin/env bash
# fuzz.sh TARGET SECONDS [OPTIONS...]: builds the fuzz targets (build/fuzz, JOBS
# parallel jobs) and runs TARGET (one of fuzz/CMakeLists.txt) for SECONDS over
# its seeds in fuzz/corpus/TARGET and the corpus of earlier runs in
# build/fuzz-corpus/TARGET, which keeps every new input found. An input that
# fails, or takes over a second, lands in build/fuzz-artifacts/TARGET.
# OPTIONS go to libFuzzer (for instance -jobs=2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz.sh TARGET SECONDS [OPTIONS...]}
seconds=${2:?usage: fuzz.sh TARGET SECONDS [OPTIONS...]}
"$root/scripts/deps.sh"
"$root/scripts/build.sh" fuzz
corpus="$root/build/fuzz-corpus/$target"
artifacts="$root/build/fuzz-artifacts/$target"
mkdir -p "$corpus" "$artifacts"
read -r -a options < "$root/build/fuzz/fuzz/$target.options"
exec "$root/build/fuzz/bin/$target" "${options[@]}" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "${@:3}" "$corpus" "$root/fuzz/corpus/$target"
