#!/usr/bin/env bash
# Takes screenshots of the desktop program's windows under Xvfb, driving it
# with the keyboard as a user would: the main window at start, with the form
# list open, with three fields of 1098-E ticked, and the template window; then
# a run of a hand-made extract with problems of several kinds: the error box,
# the main window with its Problems button, and the Problems window.
# Usage: scripts/screenshots.sh [BUILD_DIR [OUT_DIR]]   (defaults: build, BUILD_DIR/screenshots)
# OV_SCREEN=800x600 sets the screen size (default 1024x768).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$build/screenshots}
program=$build/app/OV2021DM

if [ -z "${OV_SCREENSHOTS_IN_XVFB:-}" ]; then
  [ -x "$program" ] || { echo "no $program: build the target OV2021DM first" >&2; exit 1; }
  export OV_SCREENSHOTS_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 ${OV_SCREEN:-1024x768}x24 -dpi 96" "$0" "$build" "$out"
fi

mkdir -p "$out"
unset QT_QPA_PLATFORM
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# wait_window TITLE: prints the id of the first visible window with that title.
wait_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "window \"$1\" did not appear" >&2
  return 1
}
settle() { sleep 0.5; }
keys() { xdotool key --delay 60 "$@"; }

main=$(wait_window "Orvane Data Merge Module \[ 2021 \]")
xdotool windowfocus --sync "$main" 2>/dev/null || true
settle
import -window "$main" "$out/main_window_start.png"

# The form list, opened from the keyboard.
keys alt+Down
settle
import -window root "$out/main_window_forms_open.png"
keys Escape
settle

# 1098-E with rows 1, 12 and 15 ticked.
xdotool type --delay 80 "1098-E"
keys Tab Tab space
for _ in $(seq 11); do keys Down; done
keys space Down Down Down space
settle
import -window "$main" "$out/main_window_1098-E.png"

keys alt+d
template=$(wait_window "Data Extract Template")
settle
import -window "$template" "$out/template_window_1098-E.png"
import -window root "$out/screen_template_over_main.png"
keys alt+c
settle

kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

# A 1099-NEC extract with fields 1, 11, 12, 17 and 18 supplied: bad values,
# values the import changes, numbers that cannot be real, an empty record.
work=$(mktemp -d)
extract="$work/problems.txt"
printf '%s\r\n' \
  'FORM 1099-NEC' 'KEY 0281000000000110000110000000000' '{BEGIN DATA}' \
  'PAYEE ONE' '2' '123-45-6789' '950.50' 'N' \
  'PAYEE TWO' '2' '666-12-3456' '-75.25' 'Y' \
  'PAYEE THREE' '1' '07-1234567' '12O.00' 'MAYBE' \
  "$(printf 'Caf\xc3\xa9 Cr\xc3\xa8me')" 'X' '123456789' '1234.5678' 'N' \
  '' '' '' '' '' \
  'PAYEE SIX' '2' '123-45-6789' '1234567890123456789012345678901234567890123456789012345678901234567890.00' 'N' \
  '{END DATA}' >"$extract"
"$program" "$extract" &
pid=$!
box=$(wait_window "Orvane Data Merge Module ")
settle
import -window root "$out/problems_error_box.png"
xdotool windowfocus --sync "$box" 2>/dev/null || true
keys Return
main=$(wait_window "Orvane Data Merge Module \[ 2021 \]")
xdotool windowfocus --sync "$main" 2>/dev/null || true
settle
import -window "$main" "$out/main_window_problems_button.png"
keys alt+p
problems=$(wait_window "Problems")
settle
import -window "$problems" "$out/problems_window.png"
# The row of the amount that is not one, its explanation in full below the list.
keys Down Down Down
settle
import -window "$problems" "$out/problems_window_error_selected.png"
keys alt+c
settle
rm -rf "$work"

echo "screenshots in $out:" >&2
ls -1 "$out" >&2
