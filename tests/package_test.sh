#!/bin/sh
# The Debian package: made from the build folder with CPack (or the .deb given), unpacked with
# dpkg -x into a scratch root. It holds the programs, the map pages, a valid desktop entry,
# icon, AppStream metadata and manual pages, depends on the libraries its programs link, carries
# one version everywhere, and lintian finds no error in it.
# Usage: package_test.sh BUILD_FOLDER [PACKAGE.deb]
set -eu
build=${1:?build folder}
deb=${2:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
no() { echo "$*"; fail=1; }

if [ -z "$deb" ]; then
  if ! (cd "$build" && cpack -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    exit 1
  fi
  deb=$(find "$scratch/out" -maxdepth 1 -name 'kestrivane_*.deb')
fi
[ -f "$deb" ] || { echo "no package: $deb"; exit 1; }
root=$scratch/root
dpkg -x "$deb" "$root"

field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)
[ "$(field Package)" = kestrivane ] || no "package name: $(field Package)"
[ "$(basename "$deb")" = "kestrivane_${version}_$(field Architecture).deb" ] || no "file name: $(basename "$deb")"
# Linked libraries (from dpkg-shlibdeps) and what is loaded without linking.
depends=$(field Depends)
for d in libvlc5 libqt6widgets6 libqt6webenginewidgets6 libcurl4 libssl3 libblkid1 vlc-plugin-base \
         qt6-qpa-plugins libjs-leaflet; do
  echo "$depends" | tr ',' '\n' | grep -q "^ *$d\b" || no "Depends lacks $d: $depends"
done

for f in usr/bin/kestrivane usr/bin/kestrivane-cli usr/lib/kestrivane/kestrivane-webengine.so \
         usr/share/applications/kestrivane.desktop usr/share/icons/hicolor/scalable/apps/kestrivane.svg \
         usr/share/metainfo/org.kestrivane.kestrivane.metainfo.xml \
         usr/share/man/man1/kestrivane.1.gz usr/share/man/man1/kestrivane-cli.1.gz \
         usr/share/doc/kestrivane/copyright usr/share/doc/kestrivane/changelog.gz \
         usr/share/kestrivane/map/googlemap.html usr/share/kestrivane/map/googlemap_eng.html \
         usr/share/kestrivane/map/kvmap.js; do
  [ -f "$root/$f" ] || no "not in the package: /$f"
done
for f in usr/bin/kestrivane usr/bin/kestrivane-cli; do
  [ -x "$root/$f" ] || no "not executable: /$f"
done
# The pages load Debian's Leaflet through a link that resolves once libjs-leaflet is installed.
link=$(readlink "$root/usr/share/kestrivane/map/leaflet" || true)
[ "$link" = ../../javascript/leaflet ] || no "map/leaflet is no link to Debian's Leaflet: '$link'"
dpkg -L libjs-leaflet | grep -qx /usr/share/javascript/leaflet/leaflet.js || no "libjs-leaflet has no leaflet.js there"

desktop=$root/usr/share/applications/kestrivane.desktop
desktop-file-validate "$desktop" || fail=1
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/bin/$exec_program" ] || no "the desktop entry starts '$exec_program', which the package lacks"
metainfo=$root/usr/share/metainfo/org.kestrivane.kestrivane.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 || { cat "$scratch/appstream.log"; fail=1; }
grep -q '<launchable type="desktop-id">kestrivane.desktop</launchable>' "$metainfo" || no "metainfo launches no kestrivane.desktop"
# One version: the package, the newest release of the metainfo, the changelog, the program.
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$release" = "$version" ] || no "metainfo's newest release is $release, the package $version"
changelog=$(gzip -dc "$root/usr/share/doc/kestrivane/changelog.gz" | sed -n '1s/^kestrivane (\([^)]*\)).*/\1/p')
[ "$changelog" = "$version" ] || no "changelog's newest entry is $changelog, the package $version"
said=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$root/usr/bin/kestrivane" --version)
[ "$said" = "kestrivane $version" ] || no "the packaged viewer says '$said'"

for page in kestrivane kestrivane-cli; do
  text=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/$page.1.gz" 2>"$scratch/man.log")
  [ ! -s "$scratch/man.log" ] || { cat "$scratch/man.log"; no "man page $page has errors"; }
  echo "$text" | grep -q "^ *$page - " || no "man page $page has no NAME line"
done

# lintian's errors fail the test; its warnings and notes are shown.
lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 || true
cat "$scratch/lintian.log"
! grep -q '^E:' "$scratch/lintian.log" || no "lintian found errors"

[ "$fail" -eq 0 ] && echo "package ok: $(basename "$deb")"
exit "$fail"
