#!/usr/bin/env bash
# The desktop bridge in the real window, server mode from the configuration file: a message whose
# text carries images and links to the bridge, and the same addresses in raw markup (images, a
# form posted into a frame), leave the configuration file, the configuration in use and the router
# as they were, open nothing and leave launch at login off. The web client's own bridge calls
# (open in the browser, launch at login, choosing a server) still work.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
run_in_xvfb "$@"
setup_home
use_recording_browser

bin=${TOVRA_BIN:-$repo_root/build/apps/desktop/tovra}
echo "the bridge in the window ($bin)"
[[ -x $bin ]] || give_up "tovra not found at $bin"

start_window_page bridge
config=$XDG_CONFIG_HOME/tovra/tovra-desktop.json
mkdir -p "$(dirname "$config")"
printf '{\n  "server_url": "http://127.0.0.1:%s",\n  "offline": false\n}' "$upstream_port" >"$config"
cp "$config" "$work/config-before.json"

start app "$bin"
app_pid=$started_pid
check "a window titled \"Tovra\" opens" wait_until 20 has_window Tovra
check "the page reports all its checks" wait_until 60 has_result done
expect_result "$results" "rendered message" "bridge addresses kept: 0"
expect_result "$results" "configuration in use" "{\"offline\":false,\"server_url\":\"http://127.0.0.1:$upstream_port\"}"
expect_result "$results" "configuration file" "*\"server_url\": \"http://127.0.0.1:$upstream_port\"*"
expect_result "$results" router "200 upstream"
expect_result "$results" "open in the browser" true
expect_result "$results" "launch at login" "on=true read=true off=false"
expect_result "$results" "choose a server" "true *localhost:$upstream_port* probe 200"
expect_result "$results" done ""

# Only the deliberate call opened the browser, and the chosen server is what the file holds now.
check "the browser opened only the deliberate link" \
  wait_until 10 grep -qx "https://example.com/opened?x=1" "$opened"
check "nothing else was opened ($(tr '\n' ' ' <"$opened"))" test "$(wc -l <"$opened")" -eq 1
# The browser runs in the user's environment, without what the window set for itself.
check "the browser gets the user's environment" grep -q "^HOME=$HOME\$" "$opened.env"
check "the browser gets none of the window's own settings" \
  bash -c '! grep -E "^(GDK_GL|WEBKIT_WEB_RENDER_DEVICE_FILE)=" "$0"' "$opened.env"
check "launch at login is off again" test ! -e "$XDG_CONFIG_HOME/autostart/tovra.desktop"
check "the file holds the chosen server" grep -q "\"server_url\": \"http://localhost:$upstream_port\"" "$config"
check "the window is still up" kill -0 "$app_pid"

stop_pid "$app_pid"
if ((checks_failed)); then
  echo "--- page results"
  cat "$results"
  echo "--- tovra"
  tail -n 20 "$work/app.log"
  echo "--- upstream"
  tail -n 20 "$work/upstream.log"
fi
finish
