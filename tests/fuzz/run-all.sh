#!/usr/bin/env bash
# Runs every fuzz target briefly: run-all.sh <build-dir> <seconds-each> [parallel-jobs]
# Targets run side by side, one per core the process may use, so each still gets its full seconds of
# one core while a machine with few cores is not oversubscribed.
set -euo pipefail
build=$1
seconds=${2:-30}
jobs=${3:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

fuzz_one() {
  local build=$1 seconds=$2 here=$3 logs=$4 source=$5
  local name corpus status=0
  name=$(basename "$source" .cpp)
  corpus=$(mktemp -d)
  [ -d "$here/corpus/$name" ] && cp -r "$here/corpus/$name/." "$corpus/"
  "$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" \
    > "$logs/$name.log" 2>&1 || status=$?
  rm -rf "$corpus"
  # A finding keeps its whole report; a clean run only its closing figures.
  local lines=12
  [ "$status" -eq 0 ] || lines=200
  { echo "fuzzing $name for ${seconds}s"; tail -n "$lines" "$logs/$name.log"; } > "$logs/$name.summary"
  return "$status"
}
export -f fuzz_one

status=0
printf '%s\n' "$here"/*_fuzz.cpp \
  | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$@"' _ "$build" "$seconds" "$here" "$logs" {} || status=$?
cat "$logs"/*.summary
exit "$status"
