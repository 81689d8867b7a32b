#!/usr/bin/env bash
# The window host itself, driven by tovra-window-probe (the host behind a handler of its own):
# the window and its title, request parts, Blob/File/FormData bodies from fetch and
# XMLHttpRequest, streaming, cancellation, status answers, answers broken off, links that leave
# the app.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
run_in_xvfb "$@"
setup_home

probe=${TOVRA_PROBE_BIN:-$(dirname "${TOVRA_BIN:-build/apps/desktop/tovra}")/tovra-window-probe}
[[ -x $probe ]] || give_up "tovra-window-probe not found at $probe"
echo "window host ($probe)"

out=$work/out
mkdir -p "$out"
export PROBE_PAGES=$window_dir/probe PROBE_OUT=$out
# The page reads this list through the probe (/opened) to wait for its navigations.
use_recording_browser "$out/opened.txt"

# Another origin for the page to embed and to navigate to.
start_upstream 10 node "$window_dir/upstream.mjs" "$window_dir/probe" "$out"
upstream=http://127.0.0.1:$upstream_port
# A port that refuses connections: bound but never listening, and held for the whole run so that
# nothing else can take it.
start dead python3 -u -c '
import socket, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
print("bound", s.getsockname()[1])
while True: time.sleep(3600)'
wait_until 10 grep -q '^bound ' "$work/dead.log" || give_up "a refusing port is held"
dead=http://127.0.0.1:$(awk '/^bound /{print $2}' "$work/dead.log")
export PROBE_UPSTREAM=$upstream PROBE_DEAD=$dead

check "without a display, run fails with \"could not open display\"" \
  bash -c '! env -u DISPLAY -u WAYLAND_DISPLAY "$0" 2>&1 | grep -q "could not open display" && exit 1; ! env -u DISPLAY -u WAYLAND_DISPLAY "$0" >/dev/null 2>&1' "$probe"

start probe "$probe"
probe_pid=$started_pid
check "a window titled \"Tovra\" opens" wait_until 20 has_window Tovra
results=$out/results.jsonl
touch "$results"

# click_at X Y: a real mouse click at page coordinates X,Y of the probe window.
click_at() {
  xdotool mousemove --window "$(window_named Tovra)" "$1" "$2" click 1
}
# The page reports where its links are once it is ready for them: [[x, y], ...].
if wait_until 120 grep -q '"name":"click"' "$results"; then
  mapfile -t places < <(node -e '
    const lines = require("node:fs").readFileSync(process.argv[1], "utf8").trim().split("\n");
    const click = lines.map((l) => JSON.parse(l)).find((r) => r.name === "click");
    for (const [x, y] of JSON.parse(click.detail)) console.log(`${x} ${y}`);' "$results")
  # Each click in turn, once the one before has reached the browser.
  clicked=(from-target-blank from-window-open from-link)
  for i in 0 1 2; do
    click_at ${places[$i]}
    wait_until 10 grep -qx "https://example.invalid/${clicked[$i]}" "$opened" ||
      fail "the click on https://example.invalid/${clicked[$i]} reached the browser"
  done
else
  fail "the page got ready for its links"
fi
check "the page reports all its checks" wait_until 60 grep -q '"name":"done"' "$results"

# Every check the page makes must be there and pass.
node - "$out/results.jsonl" <<'JS' && pass "page checks" || fail "page checks"
const fs = require("node:fs");
const lines = fs.existsSync(process.argv[2]) ? fs.readFileSync(process.argv[2], "utf8").trim().split("\n") : [];
const results = new Map(lines.filter(Boolean).map((l) => JSON.parse(l)).map((r) => [r.name, r]));
const expected = [
  "binding root object", "origin", "start-up hook ran before the first request", "request parts",
  "malformed escape answers 400", "status, reason and header fields", "handler exception answers 500",
  "HEAD has no body", "a broken-off answer fails in the page", "redirect", "fetch: Blob body arrives byte for byte",
  "fetch: File body with its own Content-Type", "fetch: FormData with a file",
  "fetch: Request object with FormData body", "fetch: 8 MB file", "XMLHttpRequest: Blob body",
  "XMLHttpRequest: FormData with a file", "XMLHttpRequest: synchronous, FormData with a file",
  "XMLHttpRequest: abort while the body is read", "50 requests at once each get their own answer",
  "event stream arrives event by event",
  "closing an idle event stream cancels the request", "aborting a streaming fetch cancels the request",
  "iframes get the binding root object", "title", "click", "still on the app after the links", "done",
];
let ok = true;
for (const name of expected) {
  const r = results.get(name);
  if (!r) console.log(`    missing: ${name}`);
  else console.log(`    ${r.ok ? "ok  " : "FAIL"} ${name}${r.detail ? ` (${r.detail})` : ""}`);
  ok = ok && !!r && r.ok;
}
process.exit(ok ? 0 : 1);
JS

screenshot window-host >/dev/null
text=$(colour_pixels window-host e8e8ea)
check "the screenshot shows the page's text ($text pixels of its colour)" test "${text:-0}" -gt 100

events=$out/events.log
check "the start-up hook ran" grep -qx startup "$events"
check "a closed idle event stream cancels its request" wait_until 10 grep -qx "idle cancelled" "$events"
check "an aborted streaming fetch cancels its request" wait_until 10 grep -q "^aborted .*cancelled" "$events"
check "a finished event stream ran to its end" grep -qx "five complete" "$events"
check "setTitle changes the window title" has_window "Probe title changed"
for u in from-target-blank from-window-open from-link from-host; do
  check "https://example.invalid/$u went to the default browser" wait_until 10 grep -qx "https://example.invalid/$u" "$opened"
done
for u in "$upstream/from-script" "$dead/from-script-unreachable"; do
  check "a script navigation to $u went to the default browser" wait_until 10 grep -qx "$u" "$opened"
done
check "nothing else went to the browser" test "$(wc -l <"$opened")" -eq 6
# Last, as it leaves the probe page.
[[ ${#places[@]} -ge 4 ]] && click_at ${places[3]}
check "an app page asked for in a new window opens in the window" \
  wait_until 10 grep -qx "visit /second.html from=target-blank" "$events"
check "a page load answered with a redirect reaches its target" \
  wait_until 10 grep -qx "visit /landing.txt from=redirected" "$events"

stop_pid "$probe_pid"

# Closing the window as a user does: run returns, and a stream still open is cancelled first.
: >"$results"
PROBE_INDEX=close.html start probe-close "$probe"
close_pid=$started_pid
if wait_until 20 has_window Tovra && wait_until 20 grep -q '"name":"streaming"' "$results"; then
  "$probe" --close "$(window_named Tovra)"
  check "closing the window ends the run" wait_until 10 bash -c '! kill -0 "$0" 2>/dev/null' "$close_pid"
  wait "$close_pid"
  status=$?
  check "the run returned normally (exit status $status)" test "$status" -eq 0
else
  fail "the window with an open stream comes up"
fi
check "the open stream was cancelled when the window closed" grep -q "^at-close .*cancelled" "$events"
stream_ended() {
  awk '/^at-close / { stream = NR } /^closed$/ { closed = NR } END { exit !(stream && closed > stream) }' "$events"
}
check "run returned after the stream's handler did" stream_ended
if ((checks_failed)); then
  echo "  --- probe output"
  tail -n 30 "$work/probe.log"
fi
finish
