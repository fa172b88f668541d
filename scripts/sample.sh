#!/usr/bin/env bash
# Installs what is missing, builds the module with its stand-ins and runs the sample host.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" release
if [ -x "$root/build/release/bin/sample_host" ]; then
  "$root/build/release/bin/sample_host" "$@"
else
  echo "Built the module: $root/build/release/bin/skorne.so (the sample host is not built yet)"
fi
