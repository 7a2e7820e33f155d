#!/usr/bin/env bash
# Installs Slumbrix as a package would (`cmake --install BUILD --prefix /usr`
# with DESTDIR set) and checks the result; every failed check is reported.
# Usage: check_install.sh CMAKE BUILD_DIR SOURCE_DIR
set -uo pipefail
cmake=$1
build=$2
source=$3

work=$(mktemp -d)
root=$work/root
manifest=$build/install_manifest.txt
slumbrix_pid=""
# The install rewrites the build's manifest; a real install's one is kept.
[ -e "$manifest" ] && cp "$manifest" "$work/manifest.kept"
cleanup() {
  [ -n "$slumbrix_pid" ] && kill "$slumbrix_pid" 2>/dev/null
  if [ -e "$work/manifest.kept" ]; then cp "$work/manifest.kept" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1 \
  || { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
usr=$root/usr

# The program is stripped: no symbol table, no debugging sections.
program=$usr/bin/slumbrix
if [ ! -x "$program" ]; then
  fail "no program at /usr/bin/slumbrix"
else
  sections=$(readelf -S -W "$program")
  grep -q -E ' \.symtab | \.debug_' <<<"$sections" && fail "the installed program keeps symbols or debugging sections"
  file -b "$program" | grep -q ', stripped' || fail "file does not call the installed program stripped: $(file -b "$program")"
fi

# The icon in every hicolor size, each of its own pixel size, and as SVG.
for size in 16 22 24 32 48 64 128 256; do
  icon=$usr/share/icons/hicolor/${size}x${size}/apps/slumbrix.png
  if [ ! -f "$icon" ]; then fail "no ${size}x${size} icon"; continue; fi
  actual=$(identify -format '%wx%h' "$icon" 2>&1)
  [ "$actual" = "${size}x${size}" ] || fail "the ${size}x${size} icon measures $actual"
done
svg=$usr/share/icons/hicolor/scalable/apps/slumbrix.svg
if [ ! -f "$svg" ]; then fail "no scalable icon"
else
  actual=$(file -b --mime-type "$svg")
  [ "$actual" = image/svg+xml ] || fail "the scalable icon is $actual, not SVG"
fi

# The desktop entry, named by the program's id, passes desktop-file-validate
# without a word (a second main category would draw a hint), and names the
# installed program and icon.
desktop=$usr/share/applications/org.slumbrix.Slumbrix.desktop
if [ ! -f "$desktop" ]; then fail "no desktop entry org.slumbrix.Slumbrix.desktop"
else
  report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate fails"
  [ -z "$report" ] || fail "desktop-file-validate says: $report"
  grep -qx 'Exec=slumbrix' "$desktop" || fail "the desktop entry does not start slumbrix"
  grep -qx 'Icon=slumbrix' "$desktop" || fail "the desktop entry does not show the slumbrix icon"
fi

# The AppStream record passes appstreamcli without errors or warnings and
# points at the desktop entry.
metainfo=$usr/share/metainfo/org.slumbrix.Slumbrix.metainfo.xml
if [ ! -f "$metainfo" ]; then fail "no AppStream record org.slumbrix.Slumbrix.metainfo.xml"
else
  report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate fails: $report"
  grep -q -E "^[EW]: " <<<"$report" && fail "appstreamcli validate complains: $report"
  grep -q '<launchable type="desktop-id">org.slumbrix.Slumbrix.desktop</launchable>' "$metainfo" \
    || fail "the AppStream record does not launch org.slumbrix.Slumbrix.desktop"
fi

# Started from where it was installed (not from the build, whose pictures sit
# beside the program there), the program opens its pictures in the installed
# data folder and its icon among the installed hicolor icons. It runs on a private X server, with private folders and no
# buses (so it meets neither the user's settings, a running Slumbrix nor the
# real logind); the files it opens are traced.
trace=$work/openat.log
pictures=(slumbrix/Slumbrix32.png slumbrix/Slumbrix32gray.png icons/hicolor/22x22/apps/slumbrix.png)
mkdir -m 0700 "$work/runtime"
XDG_RUNTIME_DIR=$work/runtime XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config \
  DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-system-bus \
  "$source/scripts/with-xserver" strace -qq -e trace=openat -e signal=none -o "$trace" "$program" \
  >"$work/slumbrix.log" 2>&1 &
server_pid=$!
opened=0
for _ in $(seq 200); do
  opened=0
  for picture in "${pictures[@]}"; do
    grep -q "\"$usr/share/$picture\", O_RDONLY.*= [0-9]" "$trace" 2>/dev/null && opened=$((opened + 1))
  done
  [ "$opened" -eq ${#pictures[@]} ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
[ "$opened" -eq ${#pictures[@]} ] \
  || fail "the installed program did not open its pictures in /usr/share/slumbrix and /usr/share/icons: $(cat "$work/slumbrix.log")"
# The program is the tracer's child; stopping it ends the tracer and the X server.
tracer=$(pgrep -P "$server_pid" -x strace)
[ -n "$tracer" ] && slumbrix_pid=$(pgrep -P "$tracer")
[ -n "$slumbrix_pid" ] && kill -TERM "$slumbrix_pid"
wait "$server_pid"
slumbrix_pid=""

# The documented uninstall, `xargs -d '\n' rm -f < build/install_manifest.txt`,
# here with the manifest's paths under the temporary root: no file is left.
sed "s|^|$root|" "$manifest" | xargs -d '\n' rm -f
left=$(find "$root" ! -type d)
[ -z "$left" ] || fail "the uninstall leaves: $left"

[ "$failures" -eq 0 ] && echo "packaging: all checks passed"
exit $((failures > 0))
