#!/bin/sh
# The command-line tool, end to end, in a data root of its own.
cli=${1:?path of kestrivane-cli}
home=$(mktemp -d); card=$(mktemp -d)
trap 'rm -rf "$home" "$card"' EXIT
export KESTRIVANE_HOME="$home"
fail() { echo "FAIL: $*"; exit 1; }

[ "$("$cli" settings get VOLUME)" = 5 ] || fail "default VOLUME"
[ "$("$cli" settings get capture_folder)" = "$home/CAPTURE" ] || fail "default CAPTURE_FOLDER"
"$cli" settings set VOLUME 8 || fail "set VOLUME"
"$cli" settings set LANGUAGE 1 || fail "set LANGUAGE"
[ "$("$cli" settings get VOLUME)" = 8 ] || fail "VOLUME read back"
grep -q '^\[VIEWER_SETUP\]' "$home/Env_Setup.txt" || fail "section header"
[ "$(grep -c '=' "$home/Env_Setup.txt")" = 2 ] || fail "two keys stored"
"$cli" settings get NO_SUCH_KEY >/dev/null 2>&1 && fail "unknown key accepted"
"$cli" nonsense >/dev/null 2>&1; [ $? = 2 ] || fail "usage exit code"

KESTRIVANE_DRIVES="E=$card" "$cli" drives > "$home/drives.txt" || fail "drives"
awk -F'	' '$1=="C:" && $2=="/" && $3=="fixed"' "$home/drives.txt" | grep -q . || fail "drive C"
awk -F'	' -v r="$card" '$1=="E:" && $2==r && $3=="removable"' "$home/drives.txt" | grep -q . || fail "drive E"
echo "cli ok"
