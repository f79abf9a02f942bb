#!/usr/bin/env bash
# Set-up, build and run for developers, on Debian 12 (as root, or with sudo).
#   bash tools/dev.sh demo    build and start the window with COM1 bound to a simulated tracker
#   bash tools/dev.sh test    build and run the tests, headless
#   bash tools/dev.sh build   only build
#   bash tools/dev.sh bench   build and print the benchmark table (start-up, memory, discovery, reply window)
#   bash tools/dev.sh package build the .deb, install it here and check that it starts
# Missing Debian packages are installed with apt-get first.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
PACKAGES=(cmake make g++ qt6-base-dev qt6-serialport-dev fonts-liberation2)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

build() {
    install_missing "${PACKAGES[@]}"
    cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DBUILD_TESTING=ON
    cmake --build "$BUILD_DIR" -j"$(nproc)"
}

case "${1:-}" in
build)
    build
    ;;
demo)
    build
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        echo "No display: the window needs a desktop session (or run it with QT_QPA_PLATFORM=vnc)." >&2
        exit 1
    fi
    # The settings file is read from and written to the current directory.
    mkdir -p "$BUILD_DIR/demo" && cd "$BUILD_DIR/demo" && exec ../tools/velmora-demo
    ;;
test)
    build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
    ;;
bench)
    build
    "$BUILD_DIR/bench/velmora-bench" "${@:2}"
    ;;
package)
    install_missing "${PACKAGES[@]}" dpkg-dev file
    cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    cmake --build build-package -j"$(nproc)" --target velmora
    (cd build-package && cpack -G DEB)
    deb=$(ls build-package/velmora_*.deb)
    dpkg-deb --info "$deb" | sed -n '/Depends/p'
    as_root apt-get install -y --reinstall "./$deb"
    # It starts: still running after three seconds, headless, in an empty directory.
    (cd "$(mktemp -d)" && QT_QPA_PLATFORM=offscreen timeout 3 velmora; test $? = 124) \
        && echo "velmora installed from $deb and started"
    ;;
*)
    sed -n '2,9p' "$0" >&2
    exit 2
    ;;
esac
