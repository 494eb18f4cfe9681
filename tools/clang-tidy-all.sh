#!/usr/bin/env bash
# Runs clang-tidy over our own C++ sources in a build's compile database, in parallel.
# Usage: tools/clang-tidy-all.sh <build dir> <jobs>
# Generated sources (the embedded web app, keys, build facts) are left out: we do not write them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${2:-$(nproc)}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: run make build first" >&2; exit 1; }
root=$PWD
# A source built into several programs appears once per program; it is checked once.
node -e '
  const [db, root] = process.argv.slice(1);
  const own = new RegExp(`^${root.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}/(src|config|tests|bench)/`);
  const files = new Set(JSON.parse(require("fs").readFileSync(db, "utf8")).map((e) => e.file).filter((f) => own.test(f)));
  process.stdout.write([...files].sort().join("\0"));
' "$build/compile_commands.json" "$root" |
  xargs -0 -r -n 1 -P "$jobs" clang-tidy -p "$build" --quiet 2> >(grep -v -E '^[0-9]+ warnings? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^$' >&2)
