#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy at the root says which checks) on every source
# file of the programs in the compile database of BUILD_DIR (default build):
# the core layers and both shells, not tests, benchmarks or fuzz targets.
# Exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
root=$PWD
mapfile -t files < <(python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, sys, os
root = sys.argv[2]
layers = ("schema", "checks", "extract", "conversion", "template_document", "platform", "sheet", "cli", "app", "template", "ui")
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if rel.split(os.sep)[0] in layers and "_autogen" not in rel and rel not in seen:
        seen.add(rel)
        print(path)
PY
)
echo "clang-tidy: ${#files[@]} files" >&2
run-clang-tidy-14 -quiet -p "$build" -j "$(nproc)" "${files[@]}" >"$build/clang-tidy.log" 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log" | grep -E 'warning:|error:' | sort -u >&2
  exit 1
}
