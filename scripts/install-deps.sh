#!/usr/bin/env bash
# Installs every build and test dependency of Sorrel from Debian 12's packages.
# Idempotent: packages already present are left as they are.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    SUDO=sudo
else
    SUDO=
fi

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config git
    # library dependencies: Boost.PropertyTree is header-only; OpenCV core and imgproc only
    libboost-dev libopencv-core-dev libopencv-imgproc-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # the Python module (Debian's python3) and its tests
    pybind11-dev python3-dev python3-numpy python3-pytest
    # the viewer: Dear ImGui (library and back-end sources), GLFW, OpenGL;
    # libpng for the pictures it saves
    libimgui-dev libglfw3-dev libgl-dev libx11-dev libpng-dev
    # the viewer in a virtual X server: Mesa's software OpenGL, input
    # events, screenshots
    xvfb xauth libgl1-mesa-dri xdotool x11-apps imagemagick
    # a real TrueType font for the tests of the optional Japanese font
    fonts-dejavu-core
)

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${packages[@]}"
