#!/usr/bin/env bash
# Installs every Debian 12 package the editor, its tests and its benchmarks need.
set -euo pipefail
pkgs=(
  cmake g++ make ninja-build pkg-config
  librtmidi-dev libtinyxml2-dev libpoco-dev libpng-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libplist-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  jackd2 libjack-jackd2-dev libasound2-dev
  # the checked builds: clang with libFuzzer and the sanitizer runtimes, the symbolizer that puts
  # function names and lines into their reports, and lld, which links them faster
  clang libclang-rt-14-dev llvm lld
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
