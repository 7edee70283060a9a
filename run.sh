#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs ovdm:
#   ./run.sh                  converts a copy of examples/1099-NEC_EXTRACT.txt in a scratch folder
#   ./run.sh EXTRACT          ovdm convert EXTRACT
#   ./run.sh SUBCOMMAND ...   ovdm SUBCOMMAND ... (forms, fields, template, convert, check)
#   ./run.sh --OPTION ...     ovdm --OPTION ... (--help, --version)
#   ./run.sh --gui [EXTRACT]  the desktop program OV2021DM
# Only what the run needs is installed and built: ovdm, and OV2021DM for --gui.
set -euo pipefail
caller=$PWD
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
source scripts/setup.sh
gui=OFF
[ "${1:-}" = --gui ] && gui=ON
ov_install_missing "${OV_BUILD_PACKAGES[@]}"
[ $gui = ON ] && ov_install_missing "${OV_DESKTOP_PACKAGES[@]}"
options=()
# A first build leaves out the tests and, without --gui, the desktop program;
# a build folder that test.sh made keeps what it has.
[ -f build/build.ninja ] || options=(-DOV_BUILD_TESTS=OFF -DOV_BUILD_GUI=$gui)
[ $gui = ON ] && options+=(-DOV_BUILD_GUI=ON)
ov_configure build "${options[@]}"
if [ $gui = ON ]; then
  ov_build_quietly build ovdm OV2021DM
else
  ov_build_quietly build ovdm
fi
cd "$caller"
ovdm=$root/build/cli/ovdm
if [ $# -eq 0 ]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/ovdm-example.XXXXXX")
  cp "$root/examples/1099-NEC_EXTRACT.txt" "$scratch/"
  exec "$ovdm" convert "$scratch/1099-NEC_EXTRACT.txt"
fi
case "$1" in
  --gui) shift; exec "$root/build/app/OV2021DM" "$@" ;;
  forms|fields|template|convert|check|-*) exec "$ovdm" "$@" ;;
esac
exec "$ovdm" convert -- "$@"
