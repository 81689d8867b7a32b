#!/usr/bin/env bash
# What a screen reader finds in the real window: WebKitGTK's accessibility tree, read through
# AT-SPI on a private session bus, names the setup page's and the home page's landmarks, headings
# and controls as the journeys find them in Chromium; the offline choice is made through AT-SPI,
# and so is the way to the inbox, a screen whose code loads when it is first opened.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
run_in_xvfb "$@"
setup_home
unset NO_AT_BRIDGE
# A private session bus, on which the accessibility bus and its registry start on demand.
{ read -r DBUS_SESSION_BUS_ADDRESS && read -r dbus_pid; } < <(
  dbus-daemon --session --fork --print-address=1 --print-pid=1 2>"$work/dbus.log")
[[ -n ${dbus_pid:-} ]] || give_up "a private session bus starts"
export DBUS_SESSION_BUS_ADDRESS
pids+=("$dbus_pid")

bin=${TOVRA_BIN:-$repo_root/build/apps/desktop/tovra}
tree=$window_dir/a11y_tree.py
echo "the accessibility tree of the window ($bin)"
[[ -x $bin ]] || give_up "tovra not found at $bin"

dump() { /usr/bin/python3 "$tree" dump >"$work/tree.txt" 2>/dev/null; }
# shows LINE: the page's tree holds the node LINE (role|name|heading level|landmark).
shows() { dump && grep -Fxq -- "$1" "$work/tree.txt"; }
expect_nodes() {
  local where=$1 node
  shift
  for node in "$@"; do
    if wait_until 20 shows "$node"; then pass "$where: $node"; else fail "$where: $node"; fi
  done
}

start tovra "$bin"
check "a window titled \"Tovra\" opens" wait_until 20 has_window Tovra

expect_nodes "setup page" \
  "landmark|||main" \
  "heading|Connect to a Tovra server|1|" \
  "entry|Server address||" \
  "push button|Connect||" \
  "push button|Work offline — this device only||"

check "the offline choice is made through AT-SPI" \
  /usr/bin/python3 "$tree" press "Work offline — this device only"

expect_nodes "home page" \
  "landmark|||banner" \
  "landmark|Main||navigation" \
  "landmark|||main" \
  "heading|Projects|1|" \
  "push button|Toggle color theme||" \
  "push button|New project||"
# The account menu's trigger is named, whatever role the engine gives a menu button.
check "home page: the account menu is named" grep -q -- "|Account menu|" "$work/tree.txt"

# The inbox loads its code from the embedded bundle at its first opening.
check "the sidebar's Inbox link is followed through AT-SPI" /usr/bin/python3 "$tree" press "Inbox"
expect_nodes "inbox" "heading|Inbox|1|"

if ((checks_failed)); then
  echo "  the tree last read:"
  sed 's/^/    /' "$work/tree.txt"
fi
finish
