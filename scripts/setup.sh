#!/bin/sh
# Installs the Debian packages the build and tests need (skipped when all are present).
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config libssl-dev nlohmann-json3-dev \
libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev libfmt-dev libgtest-dev libgmock-dev \
libbenchmark-dev libenet-dev libcairo2-dev libpng-dev libfontconfig-dev libglm-dev libbullet-dev librecast-dev clang \
libclang-rt-14-dev"
missing=""
for p in $PACKAGES; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  $SUDO apt-get install -y $missing
fi
