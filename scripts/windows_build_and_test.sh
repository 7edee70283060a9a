#!/usr/bin/env bash
# Cross-builds ovdm.exe and the core's tests for 64-bit Windows with MinGW-w64
# and runs them under Wine, headless, in a Wine prefix of the run's own:
#  1. GoogleTest from Debian's sources (/usr/src/googletest) into a private
#     prefix that also links the header folders of CLI11 and nlohmann-json;
#  2. the core with the spreadsheet readers (their libraries built from
#     Debian's sources by scripts/windows_sheet_libraries.sh), ovdm.exe and
#     the core's tests (no Qt: Debian has no Windows Qt);
#  3. the tests under Wine (ctest);
#  4. the worked example converted by ovdm.exe, from a folder whose name holds
#     a blank and a non-ASCII letter, given as a Windows path and as a Unix
#     path: the registry value as `wine reg query` shows it, and the import
#     file byte for byte against the one the Linux ovdm writes;
#     and, with a German locale, an amount with a decimal point refused;
#     a W-2 sheet, CSV and XLSX, turned into an extract and an import file
#     by ovdm.exe from-sheet, byte for byte those of the Linux ovdm;
#  5. eight concurrent conversions of one extract: all succeed, one import file;
#  6. conversions of a large extract killed at several moments of writing: the
#     import file is the earlier one or the whole new one, never a piece.
# Usage: scripts/windows_build_and_test.sh [BUILD_DIR [LINUX_OVDM]]
#   BUILD_DIR   default build-windows
#   LINUX_OVDM  default build/cli/ovdm; built (without Qt) when missing
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ov_install_missing g++-mingw-w64-x86-64-posix wine wine64 googletest

root=$PWD
mkdir -p "${1:-build-windows}"
build=$(cd "${1:-build-windows}" && pwd)
linux_ovdm=${2:-$root/build/cli/ovdm}
deps=$build/deps
toolchain=$root/cmake/mingw-w64-x86_64.cmake
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# Wine: a prefix of this build's own, never the user's; a persistent server
# started before the prefix is made, so that every later wine call finds it;
# no Mono or Gecko installer; no debug output.
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
stop_wine() { wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT
# A server an earlier run left behind (one ended by a signal) serves as well:
# starting a second one fails.
wineserver -p 2>/dev/null || true
wineboot --init >/dev/null 2>&1

# 1. The private prefix.
mkdir -p "$deps/include" "$deps/share/cmake"
for d in CLI nlohmann; do ln -sfn "/usr/include/$d" "$deps/include/$d"; done
for d in CLI11 nlohmann_json; do ln -sfn "/usr/share/cmake/$d" "$deps/share/cmake/$d"; done
if [ ! -f "$deps/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_GMOCK=OFF "${launcher[@]}" >/dev/null
  cmake --build "$build/googletest" -j "$(nproc)" >/dev/null
  cmake --install "$build/googletest" >/dev/null
fi

# The spreadsheet readers' libraries, built from Debian's sources.
scripts/windows_sheet_libraries.sh "$deps" "$build/sheet-libraries"

# 2. The core, ovdm.exe and the core's tests. -O1 keeps the build short;
# the tests run at -O2 on Linux.
targets=(ovdm schema_test value_checks_test value_checks_bad_input_test extract_test conversion_test
         template_document_test platform_test cli_test sheet_test cli_sheet_test)
cmake -S . -B "$build/ovdm" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DOV_WINDOWS_DEPS="$deps" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DOV_BUILD_GUI=OFF -DOV_WERROR=ON \
  -DOV_WITH_SHEETS=ON "${launcher[@]}" >/dev/null
cmake --build "$build/ovdm" -j "$(nproc)" --target "${targets[@]}"
ovdm_exe=$build/ovdm/cli/ovdm.exe

# 3. The tests.
ctest --test-dir "$build/ovdm" --output-on-failure -j "$(nproc)"

# 4. The worked example.
if [ ! -x "$linux_ovdm" ]; then
  cmake -S . -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOV_BUILD_GUI=OFF \
    -DOV_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
  cmake --build "$build/linux" -j "$(nproc)" --target ovdm >/dev/null
  linux_ovdm=$build/linux/cli/ovdm
fi
e2e=$build/e2e
rm -rf "$e2e"
folder="$e2e/Daten Müller"
mkdir -p "$folder" "$e2e/linux" "$e2e/config"
cp examples/1099-NEC_EXTRACT.txt "$folder/"
cp examples/1099-NEC_EXTRACT.txt "$e2e/linux/"
XDG_CONFIG_HOME=$e2e/config "$linux_ovdm" convert "$e2e/linux/1099-NEC_EXTRACT.txt" >/dev/null

fail() { echo "windows: $*" >&2; exit 1; }
windows_folder="Z:${folder//\//\\}\\"
wine reg delete 'HKCU\ORVANE' /f >/dev/null 2>&1 || true
for extract in "${windows_folder}1099-NEC_EXTRACT.txt" "$folder/1099-NEC_EXTRACT.txt"; do
  rm -f "$folder/2021DM_1099-NEC_EXTRACT.txt"
  wine "$ovdm_exe" convert "$extract" >"$e2e/out.txt" 2>"$e2e/err.txt" \
    || fail "ovdm.exe convert \"$extract\" failed: $(cat "$e2e/err.txt")"
  cmp "$folder/2021DM_1099-NEC_EXTRACT.txt" "$e2e/linux/2021DM_1099-NEC_EXTRACT.txt" \
    || fail "the import file of \"$extract\" differs from the Linux one"
done
# The first run, given the Windows path, records the folder as Windows names it.
wine "$ovdm_exe" convert "${windows_folder}1099-NEC_EXTRACT.txt" >"$e2e/out.txt"
grep -qF "FOLDER:  $windows_folder"$'\r' "$e2e/out.txt" || fail "no FOLDER line \"$windows_folder\" in: $(cat "$e2e/out.txt")"
# reg.exe prints in the console's code page ("ü" as byte 0x81): the export,
# in UTF-16, gives the value's exact text.
wine reg export 'HKCU\ORVANE\Import\OV2021' "$e2e/export.reg" /y >/dev/null 2>&1
wine reg query 'HKCU\ORVANE\Import\OV2021' /v TextDirectory | tee "$e2e/reg.txt"
tr -d '\r' <"$e2e/reg.txt" | LC_ALL=C grep -aq 'TextDirectory[[:space:]]*REG_SZ[[:space:]]*Z:\\.*\\$' \
  || fail "TextDirectory is not a Windows folder: $(cat "$e2e/reg.txt")"
expected_reg=$(printf '"TextDirectory"="%s"' "${windows_folder//\\/\\\\}")
iconv -f UTF-16LE -t UTF-8 "$e2e/export.reg" | tr -d '\r' | grep -qxF "$expected_reg" \
  || fail "the registry does not hold $expected_reg: $(iconv -f UTF-16LE -t UTF-8 "$e2e/export.reg")"

# The user's regional settings come from Windows (Wine takes them from
# LC_ALL): with a decimal comma, "950.50" is no amount.
printf 'FORM 1099-NEC\r\nKEY 0281000000100000000100000000000\r\n{BEGIN DATA}\r\nA\r\n7\r\n950.50\r\n{END DATA}\r\n' \
  >"$e2e/point.txt"
LC_ALL=en_US.UTF-8 wine "$ovdm_exe" check "$e2e/point.txt" >/dev/null 2>&1 || fail "en_US refuses 950.50"
status=0
LC_ALL=de_DE.UTF-8 wine "$ovdm_exe" check "$e2e/point.txt" >/dev/null 2>&1 || status=$?
[ "$status" = 1 ] || fail "de_DE takes 950.50 (exit status $status)"

# The sheets: a W-2 sheet a spreadsheet program saved, as CSV and as XLSX,
# gives the extract and the import file the Linux ovdm writes, and the import
# file of the hand-written extract with the same records; from a folder whose
# name holds a blank and a letter outside ASCII.
sheets=$e2e/sheets
sheet_folder="$sheets/Blätter Müller"
mkdir -p "$sheet_folder" "$sheets/linux"
cp tests/sheet/data/libreoffice/W-2_EXTRACT.txt "$sheets/linux/"
XDG_CONFIG_HOME=$e2e/config "$linux_ovdm" convert "$sheets/linux/W-2_EXTRACT.txt" >/dev/null
for type in csv xlsx; do
  sheet=W-2_en.$type
  cp "tests/sheet/data/libreoffice/$sheet" "$sheet_folder/"
  cp "tests/sheet/data/libreoffice/$sheet" "$sheets/linux/"
  XDG_CONFIG_HOME=$e2e/config LC_ALL=en_US.UTF-8 "$linux_ovdm" from-sheet "$sheets/linux/$sheet" \
    -o "$sheets/linux/W-2_$type.txt" --convert >/dev/null
  LC_ALL=en_US.UTF-8 wine "$ovdm_exe" from-sheet "$sheet_folder/$sheet" -o "$sheet_folder/W-2_$type.txt" --convert \
    >"$e2e/out.txt" 2>"$e2e/err.txt" || fail "ovdm.exe from-sheet $sheet failed: $(cat "$e2e/out.txt" "$e2e/err.txt")"
  cmp "$sheet_folder/W-2_$type.txt" "$sheets/linux/W-2_$type.txt" \
    || fail "the extract from $sheet differs from the Linux one"
  cmp "$sheet_folder/2021DM_W-2_$type.txt" "$sheets/linux/2021DM_W-2_$type.txt" \
    || fail "the import file from $sheet differs from the Linux one"
  cmp "$sheet_folder/2021DM_W-2_$type.txt" "$sheets/linux/2021DM_W-2_EXTRACT.txt" \
    || fail "the import file from $sheet differs from that of the hand-written extract"
done

# 5. Concurrent runs on one extract.
pids=()
for i in 1 2 3 4 5 6 7 8; do
  wine "$ovdm_exe" convert "$folder/1099-NEC_EXTRACT.txt" >"$e2e/run$i.out" 2>"$e2e/run$i.err" &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || fail "concurrent run $((i + 1)) failed: $(cat "$e2e/run$((i + 1)).err")"
done
cmp "$folder/2021DM_1099-NEC_EXTRACT.txt" "$e2e/linux/2021DM_1099-NEC_EXTRACT.txt" \
  || fail "the import file differs after concurrent runs"
leftovers=$(ls -A "$folder" | grep -v -x -e 1099-NEC_EXTRACT.txt -e 2021DM_1099-NEC_EXTRACT.txt || true)
[ -z "$leftovers" ] || fail "files left behind: $leftovers"

# 6. Runs killed while they write: each is killed a moment after its
# temporary file appears.
big=$e2e/big
mkdir -p "$big/linux"
awk 'BEGIN {
  printf "FORM 1099-NEC\r\nKEY 0281000000100000000100000000000\r\n{BEGIN DATA}\r\n"
  for (i = 0; i < 400000; i++) printf "PAYEE %d\r\n7\r\n$950.50\r\n", i
  printf "{END DATA}\r\n" }' >"$big/big.txt"
cp "$big/big.txt" "$big/linux/"
XDG_CONFIG_HOME=$e2e/config "$linux_ovdm" convert "$big/linux/big.txt" >/dev/null
for delay in 0 0.02 0.05 0.1 0.2; do
  printf 'earlier\r\n' >"$big/2021DM_big.txt"
  wine "$ovdm_exe" convert "$big/big.txt" >/dev/null 2>&1 &
  pid=$!
  for ((wait = 0; wait < 3000; wait++)); do
    compgen -G "$big/.2021DM_big.txt.*.tmp" >/dev/null || ! kill -0 "$pid" 2>/dev/null && break
    sleep 0.01
  done
  sleep "$delay"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if cmp -s "$big/2021DM_big.txt" "$big/linux/2021DM_big.txt"; then
    echo "windows: killed ${delay}s into writing: the whole new import file"
  elif [ "$(cat "$big/2021DM_big.txt")" = $'earlier\r' ]; then
    echo "windows: killed ${delay}s into writing: the earlier import file"
  else
    fail "a run killed ${delay}s into writing left a piece of an import file ($(stat -c %s "$big/2021DM_big.txt") bytes)"
  fi
  rm -f "$big"/.2021DM_big.txt.*.tmp
done
echo "windows: all passed"
