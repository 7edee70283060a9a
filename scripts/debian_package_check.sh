#!/usr/bin/env bash
# Builds the Debian package of ovdm and OV2021DM from a build folder and
# checks it: its listing, its declared dependencies, lintian's verdict, and
# the installed programs, man page and bash completion, taken from the
# package unpacked into a throwaway root.
# Usage: scripts/debian_package_check.sh [BUILD_DIR]   (default build; built already)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ov_install_missing dpkg-dev lintian man-db bash-completion

build=$(cd "${1:-build}" && pwd)
fail() { echo "package: $*" >&2; exit 1; }

cmake --build "$build" -j "$(nproc)"
rm -f "$build"/ov2021dm_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/ov2021dm_*.deb)
echo "package: $deb"

listing=$(dpkg-deb -c "$deb")
for f in ./usr/bin/ovdm ./usr/bin/OV2021DM ./usr/share/man/man1/ovdm.1.gz ./usr/share/man/man1/OV2021DM.1.gz \
         ./usr/share/bash-completion/completions/ovdm ./usr/share/applications/OV2021DM.desktop \
         ./usr/share/applications/OV2021DM-sheet.desktop \
         ./usr/share/icons/hicolor/32x32/apps/OV2021DM.png ./usr/share/doc/ov2021dm/copyright; do
  grep -q " $f\$" <<<"$listing" || fail "$f is missing from the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: Depends: $depends"
for d in libc6 libstdc++6 libqt6widgets6 qt6-qpa-plugins; do
  grep -q "\b$d\b" <<<"$depends" || fail "the dependency on $d is not declared"
done

# lintian's verdict, shown; an error fails the check.
lintian --tag-display-limit 0 "$deb" | tee "$build/lintian.txt" || true
! grep -q '^E:' "$build/lintian.txt" || fail "lintian reports errors"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
version=$("$root/usr/bin/ovdm" --version)
[ "$version" = "ovdm $(dpkg-deb -f "$deb" Version)" ] || fail "the installed ovdm says \"$version\""
page=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/ovdm.1.gz" "$root/usr/share/man/man1/OV2021DM.1.gz" 2>"$root/man.err")
[ ! -s "$root/man.err" ] || fail "man reports: $(cat "$root/man.err")"
grep -q "EXIT STATUS" <<<"$page" || fail "the man page has no EXIT STATUS"
completed=$(bash -c 'source /usr/share/bash-completion/bash_completion
  source "$1/usr/share/bash-completion/completions/ovdm"
  COMP_WORDS=("$1/usr/bin/ovdm" fields 1099-N); COMP_CWORD=2; COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
  _ovdm; echo "${COMPREPLY[*]}"' _ "$root")
[ "$completed" = "1099-NEC" ] || fail "bash completion of \"fields 1099-N\" gave \"$completed\""
echo "package: all passed"
