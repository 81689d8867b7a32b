#!/usr/bin/env bash
# The Debian package end to end, without touching the machine's own installation:
#   - built with CPack from a build folder (argument; default build/), holding tovra, its desktop
#     entry, icons and metainfo and nothing of the tests;
#   - its dependencies resolved by apt as for a clean machine (a simulated install against an
#     empty package status, so apt must find every library in the archive);
#   - installed with dpkg into a throw-away root: a temporary folder given as dpkg's --instdir and
#     --admindir (no chroot or container is available here, and the package has no maintainer
#     scripts, so nothing would run differently in one);
#   - started from the entry's Exec line under Xvfb with that root's share folder first in
#     XDG_DATA_DIRS: the window shows the setup page, carries the class the entry names and the
#     icon from the installed theme;
#   - removed and purged with dpkg, leaving no file behind.
set -uo pipefail
source "$(dirname "$0")/../window/lib.sh"
build=$(cd "${1:-$repo_root/build}" && pwd)
run_in_xvfb "$build"
setup_home
echo "the Debian package ($build)"

id=app.tovra.Tovra
cpack_log=$work/cpack.log
(cd "$build" && rm -f tovra_*.deb && cpack -G DEB >"$cpack_log" 2>&1) || {
  cat "$cpack_log"
  give_up "cpack builds the package"
}
deb=$(ls "$build"/tovra_*.deb 2>/dev/null | head -n1)
[[ -f $deb ]] || give_up "cpack builds the package"
pass "cpack builds $(basename "$deb") ($(du -h "$deb" | cut -f1))"

# What the package holds and needs.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libwebkit2gtk-4.1-0 libgtk-3-0 libcurl4 fonts-noto-color-emoji; do
  check "Depends names $needed" grep -q "$needed" <<<"$depends"
done
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/tovra ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/$id.svg ./usr/share/icons/hicolor/256x256/apps/$id.png; do
  check "holds $file" grep -qx "$file" <<<"$contents"
done
check "holds nothing of the tests or tovra-serve" \
  bash -c '! grep -Eq "tovra-serve|tovra_tests|window-probe|/include/|gtest" <<<"$0"' "$contents"

# A clean machine: apt sees no package installed and must fetch every dependency.
if compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null; then
  : >"$work/empty-status"
  if apt-get install --simulate -o Dir::State::status="$work/empty-status" "$deb" >"$work/apt.log" 2>&1 &&
    grep -q '^Inst tovra ' "$work/apt.log"; then
    pass "apt resolves every dependency on a clean machine ($(grep -c '^Inst ' "$work/apt.log") packages)"
  else
    tail -n 20 "$work/apt.log"
    fail "apt resolves every dependency on a clean machine"
  fi
else
  fail "apt resolves every dependency on a clean machine (no package lists: run apt-get update)"
fi

# Install into the throw-away root.
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/updates" "$admin/info"
: >"$admin/status"
dpkg_root=(dpkg --instdir="$root" --admindir="$admin" --force-not-root --force-depends)
if "${dpkg_root[@]}" -i "$deb" >"$work/dpkg.log" 2>&1; then pass "dpkg installs it"; else
  cat "$work/dpkg.log"
  give_up "dpkg installs it"
fi
entry=$root/usr/share/applications/$id.desktop
check "the desktop entry is valid" desktop-file-validate "$entry"
check "the metainfo is valid" appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
for size in 16 32 48 128 256 512; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  check "the ${size}px icon is ${size}x${size}" test "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x${size}"
done

# Start it as a desktop would: the Exec line, its field codes dropped, found on the PATH.
exec_line=$(sed -n 's/^Exec=//p' "$entry" | sed 's/ %[a-zA-Z]//g')
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
export PATH=$root/usr/bin:$PATH
export XDG_DATA_DIRS=$root/usr/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
check "Exec runs the installed tovra ($exec_line)" test "$(command -v "${exec_line%% *}")" = "$root/usr/bin/tovra"
start app bash -c "exec $exec_line"
app_pid=$started_pid
check "a window titled \"Tovra\" opens" wait_until 30 has_window Tovra
window=$(window_named Tovra)
class=$(xprop -id "$window" WM_CLASS 2>/dev/null)
check "the window's class matches StartupWMClass ($class)" grep -q "\"$wm_class\"" <<<"$class"
# From the theme GTK hands over the icon in every size it has; its own fallback gives one.
icons=$(xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -c 'Icon (')
check "the window carries the installed icon ($icons sizes)" test "${icons:-0}" -gt 1
shows_setup() {
  local colours
  colours=$(screenshot package-setup-page)
  [[ ${colours:-0} -gt 20 ]]
}
check "the window shows the setup page" wait_until 30 shows_setup
check "tovra is still running" kill -0 "$app_pid"
stop_pid "$app_pid"

# Removal leaves nothing but dpkg's own records.
check "dpkg removes and purges it" "${dpkg_root[@]}" --purge tovra
left=$(find "$root" -path "$admin" -prune -o -type f -print)
check "no installed file is left (${left:-none})" test -z "$left"
if ((checks_failed)); then tail -n 20 "$work/app.log"; fi
finish
