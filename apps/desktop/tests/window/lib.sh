# Shared by the real-window scripts (sourced). Each script runs itself under its own Xvfb, with
# fresh HOME and XDG folders, and reports every check it makes.
#   TOVRA_BIN  the tovra executable (the build folder holds tovra-window-probe beside it)
#   KEEP=1     keeps the temporary folder (logs, results) for a look after a failure

window_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$window_dir/../../../.." && pwd)

# Runs the calling script again under a fresh X server, once.
run_in_xvfb() {
  if [[ -z ${TOVRA_WINDOW_XVFB:-} ]]; then
    TOVRA_WINDOW_XVFB=1 exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" bash "$0" "$@"
  fi
}

checks_failed=0
checks_passed=0
pass() {
  echo "  ok    $*"
  checks_passed=$((checks_passed + 1))
}
fail() {
  echo "  FAIL  $*"
  checks_failed=$((checks_failed + 1))
}
# check "what" command...: passes when the command succeeds.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
finish() {
  echo "  $checks_passed passed, $checks_failed failed"
  ((checks_failed == 0))
}
# give_up "what": fails the check and ends the script there.
give_up() {
  fail "$*"
  finish
  exit 1
}

# Temporary HOME and XDG folders; everything started is stopped and removed at exit.
pids=()
setup_home() {
  work=$(mktemp -d /tmp/tovra-window.XXXXXX)
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
  export XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export NO_AT_BRIDGE=1 GDK_BACKEND=x11
  unset TOVRA_URL
  artifacts=$repo_root/artifacts/window
  mkdir -p "$artifacts"
  trap cleanup EXIT
}
cleanup() {
  local pid
  for pid in "${pids[@]}"; do stop_pid "$pid"; done
  [[ -n ${KEEP:-} ]] || rm -rf "$work"
}
stop_pid() {
  kill "$1" 2>/dev/null || return 0
  local i
  for i in $(seq 50); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  return 0
}

# start NAME command...: runs a command in the background, its output in $work/NAME.log; sets
# started_pid.
start() {
  local name=$1
  shift
  "$@" >"$work/$name.log" 2>&1 &
  started_pid=$!
  pids+=("$started_pid")
}

# wait_until SECONDS command...: polls the command every 0.2 s until it succeeds.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# start_upstream SECONDS command...: starts a test upstream that prints "listening PORT" when it
# is ready, and sets upstream_port; gives up when it is not ready within SECONDS.
start_upstream() {
  local seconds=$1
  shift
  start upstream "$@"
  if ! wait_until "$seconds" grep -q '^listening ' "$work/upstream.log"; then
    fail "the test upstream starts"
    cat "$work/upstream.log"
    finish
    exit 1
  fi
  upstream_port=$(awk '/^listening /{print $2}' "$work/upstream.log")
}

# start_window_page NAME: serves apps/web/e2e/NAME/window-page (the web client's own pieces,
# which report their results) as the window's upstream; sets out, results and upstream_port.
start_window_page() {
  out=$work/out
  mkdir -p "$out"
  results=$out/results.jsonl
  : >"$results"
  start_upstream 90 "$repo_root/node_modules/.bin/tsx" \
    "$repo_root/apps/web/e2e/$1/window-page/serve.ts" "$out"
}

# has_result NAME: the page has reported its result NAME in $results.
has_result() { grep -q "\"name\":\"$1\"" "$results" 2>/dev/null; }

# The id of the shown window titled exactly $1 (GDK also names its hidden leader window).
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
has_window() { [[ -n $(window_named "$1") ]]; }

# screenshot NAME: the whole screen into $artifacts/NAME.png; prints the number of colours.
screenshot() {
  local file=$artifacts/$1.png
  import -window root "$file" 2>/dev/null && identify -format '%k' "$file"
}

# colour_pixels NAME RRGGBB: how many pixels of the screenshot NAME have exactly that colour. The
# screen and a window's own background never have a page's text colour, so a count of it shows
# that the page itself was drawn.
colour_pixels() {
  stream -map rgb -storage-type char "$artifacts/$1.png" - 2>/dev/null | python3 -c '
import sys
want, data = bytes.fromhex(sys.argv[1]), sys.stdin.buffer.read()
print(sum(data[i:i + 3] == want for i in range(0, len(data) - 2, 3)))' "$2"
}

# A default browser that only writes down what it was asked to open, one address a line, in FILE
# (by default $work/opened.txt); sets $opened to that file.
use_recording_browser() {
  opened=${1:-$work/opened.txt}
  : >"$opened"
  mkdir -p "$XDG_DATA_HOME/applications"
  cat >"$work/browser.sh" <<SH
#!/bin/sh
printf '%s\n' "\$1" >>"$opened"
env >"$opened.env"
SH
  chmod +x "$work/browser.sh"
  cat >"$XDG_DATA_HOME/applications/recording-browser.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Recording browser
Exec=$work/browser.sh %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;
NoDisplay=true
DESKTOP
  cat >"$XDG_CONFIG_HOME/mimeapps.list" <<LIST
[Default Applications]
x-scheme-handler/http=recording-browser.desktop
x-scheme-handler/https=recording-browser.desktop
x-scheme-handler/mailto=recording-browser.desktop
LIST
}

# result FILE NAME: prints the detail of the page's result NAME (the last one of that name);
# fails when it is missing or not ok.
result() {
  node -e '
    const fs = require("node:fs");
    const [file, name] = process.argv.slice(1);
    const lines = fs.existsSync(file) ? fs.readFileSync(file, "utf8").split("\n").filter(Boolean) : [];
    const r = lines.map((l) => JSON.parse(l)).filter((x) => x.name === name).pop();
    if (!r) process.exit(2);
    process.stdout.write(r.detail);
    process.exit(r.ok ? 0 : 1);' "$1" "$2"
}

# expect_result FILE NAME PATTERN: the page's result NAME passed and its detail matches PATTERN.
expect_result() {
  local detail
  detail=$(result "$1" "$2")
  local status=$?
  if ((status == 0)) && [[ $detail == $3 ]]; then
    pass "$2: $detail"
  else
    fail "$2: ${detail:-missing} (wanted $3)"
  fi
}
