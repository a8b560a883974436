#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) and runs each
# for the given number of seconds: scripts/fuzz.sh [SECONDS] [TARGET...]
# Corpora grow in build/fuzz/corpus/<target> (started from fuzz/seeds/<target>); crashes land in
# build/fuzz/crashes/. The readers run with a data root of their own, never the user's.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(RecordingReader EncryptedHeader DrivingLog IniFile EventFile)
[ -f build/fuzz/build.ninja ] || cmake --preset fuzz
cmake --build --preset fuzz --target $(printf 'fuzz_%s ' "${targets[@]}")
mkdir -p build/fuzz/crashes build/fuzz/home
export KESTRIVANE_HOME="$PWD/build/fuzz/home"
status=0
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$t"
  echo "== fuzz_$t for ${seconds}s"
  build/fuzz/fuzz/fuzz_$t -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/crashes/"$t"- "build/fuzz/corpus/$t" "fuzz/seeds/$t" 2>&1 | tail -n 4 || status=1
done
exit $status
