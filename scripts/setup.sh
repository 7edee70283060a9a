# Shared set-up of test.sh and run.sh: install what is missing, configure and
# build incrementally. Sourced, not run.

# What building ovdm needs.
OV_BUILD_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libcli11-dev nlohmann-json3-dev
  libcsv-dev libminizip-dev libexpat1-dev zlib1g-dev
)
# What building and showing the desktop program OV2021DM needs besides.
OV_DESKTOP_PACKAGES=(
  qt6-base-dev qt6-qpa-plugins libqt6printsupport6 fonts-dejavu-core
)
# What the tests need besides: GoogleTest, the locales the regional settings
# are tested with, the display and tools of the desktop program's end-to-end
# runs, and clang with its sanitizer runtimes for the fuzz targets.
OV_TEST_PACKAGES=(
  libgtest-dev libgmock-dev
  locales-all
  poppler-utils xvfb xdotool x11-apps imagemagick libx11-dev
  clang-14 libclang-rt-14-dev clang-tidy-14
  python3 python3-jsonschema
)

# ov_install_missing PACKAGE...: installs those of the packages that are not
# installed yet.
ov_install_missing() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}" >&2
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# ov_configure DIR [cmake options...]: configures DIR when it has no build yet
# or when options are given (they are added to what DIR was configured with).
ov_configure() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ] || (($#)); then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  fi
}

# ov_build DIR [cmake options...]: configures DIR as ov_configure does, then
# builds everything in it incrementally.
ov_build() {
  local dir=$1; shift
  ov_configure "$dir" "$@"
  cmake --build "$dir" -j "$(nproc)"
}

# ov_build_quietly DIR TARGET...: builds the targets; the build's output is
# shown only when it fails.
ov_build_quietly() {
  local dir=$1; shift
  local log
  log=$(mktemp "${TMPDIR:-/tmp}/ov-build.XXXXXX")
  if ! cmake --build "$dir" -j "$(nproc)" --target "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}
