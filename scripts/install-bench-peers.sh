#!/usr/bin/env bash
# Installs the peer libraries that bench/peers compares the library with
# (PCL and Open3D; OpenCV is a dependency of the library already). They are
# used by that benchmark alone: configure with -DSORREL_BENCH_PEERS=ON.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    SUDO=sudo
else
    SUDO=
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends libpcl-dev libopen3d-dev
