#!/usr/bin/env bash
# Installs what Kestrivane needs on Debian 12, builds it, and then either starts the viewer
# ("run") or runs the whole test suite ("test"). Safe to run again: installed packages and an
# up-to-date build are left as they are.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev libssl-dev
  libvlc-dev vlc-plugin-base
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-nanum
  ffmpeg openssl python3
  qt6-webengine-dev libjs-leaflet
  libcurl4-openssl-dev libblkid-dev dosfstools exfatprogs udisks2 pkexec
  python3-pyftpdlib desktop-file-utils
  clang-format
  dpkg-dev lintian appstream
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libxml2-utils
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
  local preset=$1
  [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$(nproc)"
}

# With no card in the computer, the viewer starts on a demo card that camsim writes once.
use_demo_card_without_card() {
  [ -z "${KESTRIVANE_DRIVES:-}" ] || return 0
  if build/release/tools/cli/kestrivane-cli drives | awk -F'\t' '$3 == "removable"' | grep -q .; then
    return 0
  fi
  local demo="$PWD/build/demo-card"
  if [ ! -f "$demo/.complete" ]; then
    echo "No SD card found: writing a demo card to $demo (about half a minute)..."
    rm -rf "$demo"
    build/release/tools/camsim/camsim demo-card "$demo"
    touch "$demo/.complete"
  fi
  echo "Using the demo card $demo as drive E: (encrypted recordings: password 1234)"
  export KESTRIVANE_DRIVES="E=$demo"
  # Its driving recordings go straight into the play list.
  demo_args=("$demo/Verizivi")
}

case "${1:-}" in
  run)
    shift
    install_packages
    build release
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
      echo "No display found: start the viewer from a desktop session (or under xvfb-run)." >&2
      exit 1
    fi
    demo_args=()
    use_demo_card_without_card
    exec build/release/src/app/kestrivane "${demo_args[@]}" "$@"
    ;;
  test)
    install_packages
    # CI builds with warnings as errors.
    preset=debug
    [ -n "${CI:-}" ] && preset=ci
    build "$preset"
    ctest --preset "$preset" -j "$(nproc)"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
