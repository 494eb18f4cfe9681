#!/usr/bin/env bash
# Runs every benchmark and prints its figures: run-all.sh <build-dir>
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# The programs' data folders, packages and tones go into one scratch folder, removed at the end.
TMPDIR=$(mktemp -d -t tarvelo-bench-XXXXXX)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
shopt -s nullglob
for program in "$build"/bench/tarvelo_bench_*; do
  echo "== $(basename "$program")"
  "$program"
done
for script in "$here"/../web/bench/*.bench.mjs; do
  echo "== $(basename "$script")"
  node "$script"
done
for script in "$here"/*.bench.mjs; do
  echo "== $(basename "$script")"
  TARVELO_BUILD_DIR="$build" xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" node "$script"
done
