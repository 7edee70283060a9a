#!/usr/bin/env bash
# Builds the libraries the spreadsheet readers need for 64-bit Windows into a
# private prefix: libcsv, minizip and expat from the Debian source packages of
# the machine's own release (fetched with apt-get source into the build
# folder), on zlib from Debian's MinGW-w64 package. Static libraries only, so
# that ovdm.exe needs no DLL beside it. Does nothing when the prefix already
# holds all three.
# Usage: scripts/windows_sheet_libraries.sh DEPS_PREFIX WORK_DIR
#   DEPS_PREFIX  the prefix (include/, lib/) the Windows build finds them in
#   WORK_DIR     where the sources are fetched and built (not the repository)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

deps=${1:?usage: $0 DEPS_PREFIX WORK_DIR}
work=${2:?usage: $0 DEPS_PREFIX WORK_DIR}
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
cc=x86_64-w64-mingw32-gcc-posix
ar=x86_64-w64-mingw32-ar
# Their own warnings are no concern of this build.
cflags=(-O2 -DNDEBUG -w)

have() {
  [ -f "$deps/lib/libcsv.a" ] && [ -f "$deps/include/csv.h" ] \
    && [ -f "$deps/lib/libminizip.a" ] && [ -f "$deps/include/minizip/unzip.h" ] \
    && [ -f "$deps/lib/libexpat.a" ] && [ -f "$deps/include/expat.h" ] \
    && compgen -G "$deps/lib/cmake/expat-*/expat-config.cmake" >/dev/null
}
if have; then
  exit 0
fi

ov_install_missing libz-mingw-w64-dev dpkg-dev g++-mingw-w64-x86-64-posix cmake ninja-build
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Source packages come from the same release as the binary ones: a deb-src
# twin of Debian's own entries, in a file of its own.
if ! apt-cache showsrc libcsv 2>/dev/null | grep -q '^Package: libcsv'; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      | $sudo tee /etc/apt/sources.list.d/ovdm-deb-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee /etc/apt/sources.list.d/ovdm-deb-src.list >/dev/null
  else
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$codename" "$codename" | $sudo tee /etc/apt/sources.list.d/ovdm-deb-src.sources >/dev/null
  fi
  $sudo apt-get update -qq
fi

# fetch_source PACKAGE: unpacks the package's source (Debian's patches
# applied) into $work/src and prints its folder. The newest version first; a
# version a mirror no longer holds gives way to the next one the index lists.
src=$work/src
mkdir -p "$src"
fetch_source() {
  local package=$1 version
  local versions
  mapfile -t versions < <(apt-cache showsrc "$package" | awk -v p="$package" '
    /^Package:/ { ours = ($2 == p) } ours && /^Version:/ { print $2 }' | sort -u -r -V)
  ((${#versions[@]})) || { echo "windows: no source package $package" >&2; return 1; }
  for version in "${versions[@]}"; do
    local upstream=${version#*:}
    upstream=${upstream%-*}
    local folder=$src/$package-$upstream
    rm -rf "$folder"
    # apt hands downloads to its own user, who may not write here: the
    # caller's user fetches instead.
    if (cd "$src" && apt-get -qq -o APT::Sandbox::User="$(id -un)" source "$package=$version" >"$src/$package.log" 2>&1) \
      && [ -d "$folder" ]; then
      echo "$folder"
      return 0
    fi
    echo "windows: $package $version could not be fetched, an earlier version is tried: $(grep -m1 '^E:' "$src/$package.log" || true)" >&2
  done
  return 1
}

mkdir -p "$deps/include/minizip" "$deps/lib"

# libcsv: one C file.
csv_src=$(fetch_source libcsv)
$cc "${cflags[@]}" -c "$csv_src/libcsv.c" -o "$work/libcsv.o"
rm -f "$deps/lib/libcsv.a"
$ar rcs "$deps/lib/libcsv.a" "$work/libcsv.o"
cp "$csv_src/csv.h" "$deps/include/"

# minizip: the library's files with the Windows file functions, as its
# Makefile.am builds them for a Windows host.
minizip_src=$(fetch_source minizip)
minizip_objects=()
for f in ioapi mztools unzip zip iowin32; do
  $cc "${cflags[@]}" -c "$minizip_src/$f.c" -o "$work/minizip_$f.o"
  minizip_objects+=("$work/minizip_$f.o")
done
rm -f "$deps/lib/libminizip.a"
$ar rcs "$deps/lib/libminizip.a" "${minizip_objects[@]}"
for h in crypt ioapi mztools unzip zip iowin32; do
  cp "$minizip_src/$h.h" "$deps/include/minizip/"
done

# expat: its own CMake build (in the source's expat/ folder), the library alone.
expat_src=$(fetch_source expat)
cmake -S "$expat_src/expat" -B "$work/expat" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DEXPAT_SHARED_LIBS=OFF \
  -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
  -DEXPAT_BUILD_FUZZERS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF >/dev/null
# Debian's security fixes test "XML_DTD == 1", as its autotools build defines
# it; this release's CMake build defines XML_DTD and XML_NS empty.
sed -i -e 's/^#define XML_DTD$/#define XML_DTD 1/' -e 's/^#define XML_NS$/#define XML_NS 1/' "$work/expat/expat_config.h"
cmake --build "$work/expat" -j "$(nproc)" >/dev/null
cmake --install "$work/expat" >/dev/null

have || { echo "windows: the sheet libraries are not all in $deps" >&2; exit 1; }
