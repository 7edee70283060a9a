#!/usr/bin/env bash
# Benchmark of ovdm check and convert on a generated W-2 extract of SIZE_MB
# megabytes (default 1200), the same bytes on every run: wall and CPU time,
# MB/s, the ratio to `wc -l`, peak RSS and a hash of the import file; then the
# desktop program's command-line run on the same extract, off screen, with the
# same figures (skipped with OV_BENCH_GUI=0). Then the sheet road: a CSV of
# W-2 rows of SHEET_MB megabytes (OV_BENCH_SHEET_MB, default 100; 0 skips it)
# and the same rows as XLSX, against convert on the CSV's extract. Then the
# Records window on a generated extract of 2,000,000 W-2 records: index,
# opening, every record read through its model, peak RSS (skipped with
# OV_BENCH_GUI=0 too). OV_BENCH_BUILD names the build
# folder (default build-bench), so that two versions can be compared. The
# extract and its import file live in a temporary folder removed afterwards.
#   bench/run_bench.sh [SIZE_MB]
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-1200}
build=${OV_BENCH_BUILD:-build-bench}
gui=${OV_BENCH_GUI:-1}
gui_option=OFF
[ "$gui" = 1 ] && gui_option=ON
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOV_BUILD_GUI=$gui_option -DOV_BUILD_TESTS=OFF >/dev/null
targets=(ovdm ovdm_bench)
[ "$gui" = 1 ] && targets+=(desktop_road_bench records_bench)
cmake --build "$build" --target "${targets[@]}" >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/ovdm-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
runner=()
[ "$gui" = 1 ] && runner=("$PWD/$build/bench/desktop_road_bench")
"$build/bench/ovdm_bench" "$PWD/$build/cli/ovdm" "$size" "$work" "${runner[@]}"
sheet_mb=${OV_BENCH_SHEET_MB:-100}
if [ "$sheet_mb" != 0 ]; then
  rm -rf "${work:?}"/*
  python3 bench/sheet_bench.py "$PWD/$build/cli/ovdm" "$sheet_mb" "$work"
fi
if [ "$gui" = 1 ]; then
  rm -rf "${work:?}"/*
  QT_QPA_PLATFORM=offscreen "$build/bench/records_bench" "$work"
fi
