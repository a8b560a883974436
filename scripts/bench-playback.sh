#!/usr/bin/env bash
# Builds and runs the playback benchmarks: how long PLAY takes to show both pictures (a ~5 MB and a
# ~200 MB pair, also read at a card's 25 MB/s, and a change of recording) and the CPU time and peak
# memory of 20 s of 1080p + 720p playback, each against a bare libvlc program; then the front -
# rear frame difference over a minute of seeks, pauses and rate steps, and the longest stalls of
# the GUI thread. The recording pairs are made once with camsim and kept under the build.
#
#   scripts/bench-playback.sh [--runs N]
#
# The figures depend on the machine and its load; nothing here passes or fails on a number.
# KV_BENCH_BIN_DIR=DIR runs programs built elsewhere and skips the build.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=${2:?--runs needs a number}; shift 2 ;;
    *) echo "usage: $0 [--runs N]" >&2; exit 2 ;;
  esac
done

if [ -n "${KV_BENCH_BIN_DIR:-}" ]; then
  bin=$KV_BENCH_BIN_DIR
else
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target kv_bench_playback_start kv_bench_playback_cpu kv_bench_playback_sync
  bin=$root/build/bench/bench/playback
fi
for program in kv_bench_playback_start kv_bench_playback_cpu kv_bench_playback_sync; do
  [ -x "$bin/$program" ] || { echo "$bin/$program is missing" >&2; exit 1; }
done

export KESTRIVANE_VLC_ARGS=--aout=dummy
if [ -z "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
# The working copies PLAY makes go here, never into a real data root.
home=$(mktemp -d "${TMPDIR:-/tmp}/kv-bench-home.XXXXXX")
log=$root/build/bench-playback.log
mkdir -p "$root/build"
: >"$log"
trap 'rm -rf "$home"' EXIT
export KESTRIVANE_HOME=$home

# libvlc and its decoders talk a lot on stderr; that goes to the log, the rest is shown.
noise='^\[[0-9a-f]{16}\] |^\[[a-z0-9_]+ @ 0x[0-9a-f]+\] |^Warning: option |setting window masks|^QStandardPaths: '
status=0
exec 3>&1
run() {
  local codes
  set +e
  "$@" 2>&1 1>&3 3>&- | tee -a "$log" | grep --line-buffered -Ev "$noise" >&2
  codes=("${PIPESTATUS[@]}")
  set -e
  [ "${codes[0]}" -eq 0 ] || status=1
}

echo "== PLAY to both pictures shown (runs: $runs)"
run "$bin/kv_bench_playback_start" --runs "$runs"
echo
echo "== 20 s of playback: CPU and peak memory"
run "$bin/kv_bench_playback_cpu" --seconds 20
echo
echo "== Front and rear in step over a minute of steps; stalls of the GUI thread"
run "$bin/kv_bench_playback_sync"
echo
echo "libvlc's own messages: $log"
exit $status
