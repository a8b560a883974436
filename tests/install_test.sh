#!/bin/sh
# The installed program: `cmake --install` into a temporary prefix puts the viewer, the map pages, the
# command-line tool, a valid desktop entry and its icon where desktops look; the viewer answers
# --version and --help without a display.
set -eu
build=${1:?build folder}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
for f in bin/kestrivane bin/kestrivane-cli share/applications/kestrivane.desktop \
         share/icons/hicolor/scalable/apps/kestrivane.svg share/kestrivane/map/googlemap.html \
         share/kestrivane/map/googlemap_eng.html share/kestrivane/map/leaflet/leaflet.js; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; fail=1; }
done
[ -x "$prefix/bin/kestrivane" ] || { echo "the viewer is not executable"; fail=1; }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/kestrivane.desktop" || fail=1
fi
grep -q '^Icon=kestrivane$' "$prefix/share/applications/kestrivane.desktop" || { echo "icon name"; fail=1; }
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/kestrivane.svg" || { echo "icon is no SVG"; fail=1; }
version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$prefix/bin/kestrivane" --version)
echo "$version" | grep -Eq '^kestrivane [0-9]+\.[0-9]+\.[0-9]+$' || { echo "--version said: $version"; fail=1; }
env -u DISPLAY "$prefix/bin/kestrivane" --help | grep -q '^Usage: kestrivane' || { echo "--help"; fail=1; }
[ "$fail" -eq 0 ] && echo "install ok"
exit "$fail"
