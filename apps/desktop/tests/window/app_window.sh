#!/usr/bin/env bash
# tovra itself in the real window: in setup mode (no configuration) and in offline mode (the
# embedded web client) the window opens at 1280 x 800, is titled "Tovra" and shows a page. On a
# machine that draws in software, the window's own process loads no GL driver. Neither mode
# loads libcurl, which only server mode needs.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
run_in_xvfb "$@"
setup_home

bin=${TOVRA_BIN:-$repo_root/build/apps/desktop/tovra}
probe=$(dirname "$bin")/tovra-window-probe # closes windows (--close)
echo "the app window ($bin)"
[[ -x $bin && -x $probe ]] || give_up "tovra and tovra-window-probe not found at $bin"

# shows_page NAME BACKGROUND PART MIN: the page is drawn when its own background colour fills
# most of the 1280 x 800 window and a colour of one of its parts covers at least MIN pixels (a
# blank window has neither), and it has settled: a second look a moment later shows the same (a
# loading spinner moves). Prints the pixel counts of the last screenshot into $work/pixels.
shows_page() {
  local background part changed
  screenshot "$1" >/dev/null
  background=$(colour_pixels "$1" "$2")
  part=$(colour_pixels "$1" "$3")
  echo "$background of #$2, $part of #$3" >"$work/pixels"
  [[ ${background:-0} -gt 800000 && ${part:-0} -ge $4 ]] || return 1
  cp "$artifacts/$1.png" "$work/before.png"
  sleep 1
  screenshot "$1" >/dev/null
  changed=$(compare -metric AE "$work/before.png" "$artifacts/$1.png" null: 2>&1 | awk '{printf "%d", $1}')
  [[ $changed == 0 ]]
}

# The window draws in software when no GPU render node can be opened (or Mesa is told to).
software_only() {
  local node
  [[ -n ${LIBGL_ALWAYS_SOFTWARE:-} && $LIBGL_ALWAYS_SOFTWARE != 0 ]] && return 0
  for node in /dev/dri/renderD*; do
    [[ -r $node && -w $node ]] && return 1
  done
  return 0
}
# no_gl_driver PID: the process has mapped no Mesa driver (nor the LLVM its software one uses).
no_gl_driver() { ! grep -qE '_dri\.so|libLLVM' "/proc/$1/maps"; }
# no_curl PID: the process has not loaded libcurl.
no_curl() { ! grep -q 'libcurl' "/proc/$1/maps"; }

geometry() { xdotool getwindowgeometry "$(window_named Tovra)" 2>/dev/null | awk '/Geometry/{print $2}'; }
sized() { [[ $(geometry) == "$1" ]]; }

# run_mode NAME BACKGROUND PART MIN: starts tovra, checks the window and that it shows the page
# (see shows_page), keeps a screenshot as $artifacts/NAME.png.
run_mode() {
  start "$1" "$bin"
  local pid=$started_pid
  check "$1: a window titled \"Tovra\" opens" wait_until 20 has_window Tovra
  # The window may be found just before it takes its size.
  if wait_until 5 sized 1280x800; then pass "$1: the window is 1280x800"; else fail "$1: the window is 1280x800 ($(geometry))"; fi
  if wait_until 40 shows_page "$1" "$2" "$3" "$4"; then
    pass "$1: the page is drawn ($(cat "$work/pixels") pixels)"
  else
    fail "$1: the page is drawn ($(cat "$work/pixels") pixels)"
  fi
  check "$1: tovra is still running" kill -0 "$pid"
  check "$1: libcurl is not loaded" no_curl "$pid"
  if software_only; then
    check "$1: drawing in software, the window's own process loads no GL driver" no_gl_driver "$pid"
  fi
  # Closed as a user closes it, tovra ends with status 0.
  "$probe" --close "$(window_named Tovra)"
  if wait_until 10 bash -c '! kill -0 "$0" 2>/dev/null' "$pid"; then
    wait "$pid"
    local status=$?
    check "$1: closing the window ends tovra with status 0 (got $status)" test "$status" -eq 0
  else
    fail "$1: closing the window ends tovra"
    stop_pid "$pid"
  fi
  if ((checks_failed)); then tail -n 20 "$work/$1.log"; fi
}

# The setup page: its dark background and its address field.
run_mode setup-mode 0a0a0b 131416 5000

mkdir -p "$XDG_CONFIG_HOME/tovra"
printf '{"server_url":"","offline":true}' >"$XDG_CONFIG_HOME/tovra/tovra-desktop.json"
# The web client's sign-in page: the light theme's background and the white card.
run_mode offline-mode fafaf8 ffffff 50000

# The two modes show different pages: the setup page, then the web client.
changed=$(compare -metric AE "$artifacts/setup-mode.png" "$artifacts/offline-mode.png" null: 2>&1 |
  awk '{printf "%d", $1}')
check "offline mode shows another page than setup mode ($changed pixels differ)" test "${changed:-0}" -gt 1000
finish
