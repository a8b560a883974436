#!/usr/bin/env bash
# The command-line tool end to end, in a data root of its own, on files made by camsim.
set -u
cli=${1:?path of kestrivane-cli}
camsim=${2:?path of camsim}
home=$(mktemp -d); card=$(mktemp -d)
trap 'rm -rf "$home" "$card"' EXIT
export KESTRIVANE_HOME="$home"
fail() { echo "FAIL: $*"; exit 1; }
json() { python3 -c "import json,sys; d=json.load(open('$1')); print($2)"; }

# settings and drives
[ "$("$cli" settings get VOLUME)" = 5 ] || fail "default VOLUME"
[ "$("$cli" settings get capture_folder)" = "$home/CAPTURE" ] || fail "default CAPTURE_FOLDER"
"$cli" settings set VOLUME 8 || fail "set VOLUME"
"$cli" settings set LANGUAGE 0 || fail "set LANGUAGE"
[ "$("$cli" settings get VOLUME)" = 8 ] || fail "VOLUME read back"
grep -q '^\[VIEWER_SETUP\]' "$home/Env_Setup.txt" || fail "section header"
[ "$(grep -c '=' "$home/Env_Setup.txt")" = 2 ] || fail "two keys stored"
"$cli" settings get NO_SUCH_KEY >/dev/null 2>&1 && fail "unknown key accepted"
# Output folders must be absolute: a relative or empty one would write into whatever folder the
# viewer was started from.
for bad in shots ./shots "" "~/shots"; do
  "$cli" settings set capture_folder "$bad" 2>/dev/null && fail "relative CAPTURE_FOLDER '$bad' accepted"
  "$cli" settings set DECRYPTION_FOLDER "$bad" 2>/dev/null && fail "relative DECRYPTION_FOLDER '$bad' accepted"
done
[ "$(grep -c '=' "$home/Env_Setup.txt")" = 2 ] || fail "a refused folder was stored"
printf 'CAPTURE_FOLDER=shots\n' >> "$home/Env_Setup.txt"
[ "$("$cli" settings get capture_folder)" = "$home/CAPTURE" ] || fail "a stored relative folder is not read as the default"
"$cli" settings set capture_folder "$home/shots" || fail "absolute CAPTURE_FOLDER refused"
[ "$("$cli" settings get capture_folder)" = "$home/shots" ] || fail "CAPTURE_FOLDER read back"
"$cli" nonsense >/dev/null 2>&1; [ $? = 2 ] || fail "usage exit code"
KESTRIVANE_DRIVES="E=$card" "$cli" drives > "$home/drives.txt" || fail "drives"
awk -F'\t' '$1=="C:" && $2=="/" && $3=="fixed"' "$home/drives.txt" | grep -q . || fail "drive C"
awk -F'\t' -v r="$card" '$1=="E:" && $2==r && $3=="removable"' "$home/drives.txt" | grep -q . || fail "drive E"

# recordings: plain, encrypted, broken
rec="$home/rec"; enc="$home/enc"
"$camsim" pair "$rec" --start 20261114_081500 --seconds 2 --front 96x64 --rear 96x64 --fps 5 2>/dev/null || fail "camsim pair"
"$camsim" pair "$enc" --start 20261114_081500 --seconds 2 --front 96x64 --rear 96x64 --fps 5 --password ab12 2>/dev/null \
  || fail "camsim encrypted pair"
front="$rec/drf0_20261114_081500.mp4"; locked="$enc/drf0_20261114_081500.mp4"
"$cli" info "$front" > "$home/info.json" || fail "info exit code"
[ "$(json "$home/info.json" "d['result'], d['sampleCount'], len(d['samples']), sorted(d['samples'][0])")" = \
  "2 20 20 ['day', 'hour', 'index', 'lat', 'latitude', 'lon', 'longitude', 'minute', 'month', 'second', 'speedKmh', 'x', 'y', 'year', 'z']" ] \
  || fail "info keys: $(cat "$home/info.json" | head -c 400)"
[ "$(json "$home/info.json" "d['samples'][0]['year'], d['samples'][0]['hour'], d['samples'][0]['minute'], round(d['sampleRate'])")" = \
  "2026 8 15 10" ] || fail "info values"
json "$home/info.json" "sorted(k for k in d if k != 'samples')" | grep -q "'durationMs', 'file', 'peakG', 'result', 'sampleCount', 'sampleRate'" \
  || fail "info top-level keys"

"$cli" info "$locked" > "$home/locked.json"; [ $? = 1 ] || fail "encrypted without password"
json "$home/locked.json" "d['message']" | grep -q "The file is encrypted" || fail "encrypted message"
"$cli" info "$locked" --password wrong > "$home/wrong.json"; [ $? = 1 ] || fail "wrong password accepted"
json "$home/wrong.json" "d['message']" | grep -q "incorrect" || fail "wrong password message"
"$cli" info "$locked" --password ab12 > "$home/right.json" || fail "right password"
[ "$(json "$home/right.json" "d['sampleCount']")" = 20 ] || fail "encrypted samples"
# Passwords kept out of the process list: from a file's first line or from standard input.
printf 'ab12\nignored\n' > "$home/pw.txt"
"$cli" info "$locked" --password-file "$home/pw.txt" > "$home/pwfile.json" || fail "--password-file"
[ "$(json "$home/pwfile.json" "d['sampleCount']")" = 20 ] || fail "--password-file samples"
echo ab12 | "$cli" info "$locked" --password - > "$home/pwstdin.json" || fail "--password -"
[ "$(json "$home/pwstdin.json" "d['sampleCount']")" = 20 ] || fail "--password - samples"
echo nope | "$cli" info "$locked" --password - > /dev/null; [ $? = 1 ] || fail "wrong password from stdin"
"$cli" info "$locked" --password-file "$home/none.txt" > /dev/null 2>&1; [ $? = 2 ] || fail "missing password file"
"$cli" info "$locked" --password ab12 --password-file "$home/pw.txt" > /dev/null 2>&1; [ $? = 2 ] || fail "both options"
"$cli" 2>&1 | grep -q "process list" || fail "usage says what --password exposes"
(cd "$home" && KESTRIVANE_HOME=relative "$cli" settings list > /dev/null 2>&1); [ $? = 2 ] || fail "relative data root"
[ -e "$home/relative" ] && fail "relative data root was made"

head -c 5000 "$front" > "$home/broken.mp4"
"$cli" info "$home/broken.mp4" > "$home/broken.json"; [ $? = 1 ] || fail "broken file accepted"
[ "$(json "$home/broken.json" "d['result'], d['message']")" = "0 The file is illegal file." ] || fail "broken message"
"$cli" info "$home/missing.mp4" > "$home/missing.json"; [ $? = 1 ] || fail "missing file"
json "$home/missing.json" "d['message']" | grep -q "Can't open file." || fail "missing message"

"$cli" csv "$front" > "$home/samples.csv" || fail "csv"
[ "$(head -1 "$home/samples.csv")" = "index,year,month,day,hour,minute,second,x,y,z,latitude,longitude,lat,lon,speedKmh" ] \
  || fail "csv header"
[ "$(wc -l < "$home/samples.csv")" = 21 ] || fail "csv rows"

"$cli" gpx "$front" "$locked" --password ab12 > "$home/track.gpx" || fail "gpx"
python3 - "$home/track.gpx" <<'PY' || fail "gpx document"
import sys, xml.etree.ElementTree as ET
ns = {"g": "http://www.topografix.com/GPX/1/1"}
root = ET.parse(sys.argv[1]).getroot()
segs = root.findall("g:trk/g:trkseg", ns)
assert root.get("version") == "1.1" and len(segs) == 2, segs
pts = segs[0].findall("g:trkpt", ns)
assert len(pts) == 20 and pts[0].find("g:time", ns).text.startswith("2026-11-14T08:15:00"), len(pts)
PY

"$cli" kml "$front" > "$home/track.kml" || fail "kml"
python3 - "$home/track.kml" <<'PY' || fail "kml document"
import sys, xml.etree.ElementTree as ET
ns = {"k": "http://www.opengis.net/kml/2.2"}
coords = ET.parse(sys.argv[1]).getroot().find("k:Document/k:Placemark/k:LineString/k:coordinates", ns).text.split()
lon, lat, _ = map(float, coords[0].split(","))
assert len(coords) == 20 and 126 < lon < 128 and 37 < lat < 38, coords[:2]
PY

# export: the same engine as the export window; its output read back by ffprobe
"$cli" export "$locked" "$home/clip.mp4" --from 0.4 --to 1.4 --layout inset --size 128x72 --password-file "$home/pw.txt" \
  > /dev/null 2>&1 || fail "export"
[ "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 "$home/clip.mp4")" = \
  "h264,128,72" ] || fail "export codec and size"
[ "$(stat -c %a "$home/clip.mp4")" = 600 ] || fail "export is the user's only"
"$cli" export "$locked" "$home/nope.mp4" --password wrong > "$home/export.json" 2>/dev/null; [ $? = 1 ] || fail "export wrong password"
json "$home/export.json" "d['message']" | grep -q "Wrong password" || fail "export wrong password message"
[ -e "$home/nope.mp4" ] && fail "failed export left a file"
"$cli" export "$front" "$home/x.mp4" --layout diagonal > /dev/null 2>&1; [ $? = 2 ] || fail "unknown layout"
"$cli" export "$front" "$home/x.mp4" --size big > /dev/null 2>&1; [ $? = 2 ] || fail "bad size"

"$cli" decrypt "$locked" "$home/plain.mp4" --password-file "$home/pw.txt" || fail "decrypt"
[ "$(stat -c %a "$home/plain.mp4")" = 600 ] || fail "decrypted copy is the user's only"
[ "$(head -c 11 "$home/plain.mp4" | tail -c 7)" = ftypmp4 ] || fail "decrypted header"
[ "$(stat -c %s "$home/plain.mp4")" = "$(stat -c %s "$locked")" ] || fail "decrypted length"
"$cli" decrypt "$locked" "$home/x.mp4" --password nope > /dev/null; [ $? = 1 ] || fail "decrypt wrong password"
[ -e "$home/x.mp4" ] && fail "wrong password wrote a file"
"$cli" decrypt "$front" "$home/y.mp4" --password ab12 > "$home/plainsrc.json"; [ $? = 1 ] || fail "decrypt plain file"
json "$home/plainsrc.json" "d['message']" | grep -q "not encrypted" || fail "plain file message"

# driving logs
"$camsim" log "$home/drive.dat" --start 20261110_074000 --days 3 || fail "camsim log"
"$cli" trips "$home/drive.dat" > "$home/trips.json" || fail "trips"
[ "$(json "$home/trips.json" "len(d['trips']), sorted(d['trips'][0])")" = \
  "3 ['averageKmh', 'date', 'distanceKm', 'drivingSeconds', 'first', 'last', 'maximumKmh', 'number', 'range', 'stoppedSeconds']" ] \
  || fail "trips keys"
[ "$(json "$home/trips.json" "d['trips'][1]['date'], d['recordCount'] > 0")" = "2026-11-11 True" ] || fail "trip date"
head -c 31 "$home/drive.dat" > "$home/short.dat"
"$cli" trips "$home/short.dat" > "$home/short.json"; [ $? = 1 ] || fail "31-byte log accepted"
json "$home/short.json" "d['message']" | grep -q "not legal driving file" || fail "short log message"
# Valid records beyond years of driving: refused, never held in memory.
truncate -s $(( (2 * 1024 * 1024 + 1) * 32 )) "$home/huge.dat"
"$cli" trips "$home/huge.dat" > "$home/huge.json"; [ $? = 1 ] || fail "huge log accepted"
json "$home/huge.json" "d['message']" | grep -q "not legal driving file" || fail "huge log message"

# event report
"$camsim" event "$rec" drf0_20261114_081500.mp4 --threshold 0.01 || fail "camsim event"
out=$("$cli" report "$rec") || fail "report"
case "$out" in "$home/EVENT/Event_"*.txt) ;; *) fail "report path $out";; esac
[ "$(head -c 2 "$out" | od -An -tx1 | tr -d ' ')" = fffe ] || fail "report byte-order mark"
"$cli" report "$rec" --lang 0 --out "$home/ko.txt" > /dev/null || fail "report --out"
"$cli" report "$card" > /dev/null; [ $? = 1 ] || fail "report of a folder without event files"

# the card's password file
"$cli" passwd "$card" 1234ab > /dev/null || fail "passwd"
[ "$(stat -c %s "$card/Setup/passwd.bin")" = 16 ] || fail "passwd.bin size"
cp "$card/Setup/passwd.bin" "$home/first.bin"
echo 99zz | "$cli" passwd "$card" - > /dev/null || fail "passwd from standard input"
cmp -s "$card/Setup/passwd.bin" "$home/first.bin" && fail "passwd from standard input not written"
"$cli" passwd "$card" "ab c" > "$home/pw.json"; [ $? = 1 ] || fail "blank accepted"
json "$home/pw.json" "d['message']" | grep -q "Just allowed in numeric or alphabet." || fail "blank message"
"$cli" passwd "$home/no/such/card" 1234 > /dev/null; [ $? = 1 ] || fail "missing card accepted"
# sign-release: a viewer release signed with a key made here
rel="$home/release"; mkdir -p "$rel"
printf '#!/bin/sh\n' > "$rel/Kestrivane"; printf 'x' > "$rel/autorun_app.sh"
openssl genpkey -algorithm ed25519 -out "$home/key.pem" 2>/dev/null || fail "openssl genpkey"
"$cli" sign-release viewer 2.8.1 "$rel/Kestrivane" --key "$home/key.pem" > "$home/sign.txt" || fail "sign-release"
grep -q '^UPDATE_PUBLIC_KEY=.\{44\}$' "$home/sign.txt" || fail "sign-release key line: $(cat "$home/sign.txt")"
for f in release.txt release.txt.sig Kestrivane.sig; do [ -s "$rel/$f" ] || fail "sign-release wrote no $f"; done
grep -q "^file Kestrivane 10 $(sha256sum "$rel/Kestrivane" | cut -c1-64)\$" "$rel/release.txt" || fail "release list"
openssl pkey -in "$home/key.pem" -pubout -out "$home/pub.pem" 2>/dev/null || fail "openssl pkey"
openssl pkeyutl -verify -pubin -inkey "$home/pub.pem" -rawin -in "$rel/release.txt" -sigfile "$rel/release.txt.sig" \
  >/dev/null 2>&1 || fail "release.txt.sig is not an Ed25519 signature openssl accepts"
"$cli" sign-release firmware 1.4.0 "$rel/autorun_app.sh" --key "$home/key.pem" 2>/dev/null && fail "odd firmware name signed"
echo "cli ok"
