#!/usr/bin/env bash
# Set-up, build and run for developers, on Debian 12 (as root, or with sudo).
#   bash tools/dev.sh demo    build and start the window with COM1 bound to a simulated tracker
#   bash tools/dev.sh test    build and run the tests, headless, then short fuzz and soak runs
#   bash tools/dev.sh build   only build
#   bash tools/dev.sh bench   build and print the benchmark table (start-up, memory, discovery, reply window)
#   bash tools/dev.sh package build the .deb, install it here and check that it starts
#   bash tools/dev.sh fresh-install   install that .deb into a fresh Debian 12 (debootstrap) and start it there
#   bash tools/dev.sh fuzz [seconds]   run each libFuzzer target (default 300 s each)
#   bash tools/dev.sh soak [cycles]    Saves against the simulated tracker under ASan and UBSan (default 1000)
#   bash tools/dev.sh screenshot   render the window after a Save, headless, into docs/velmora.png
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

fuzz() {
    install_missing "${PACKAGES[@]}" clang libclang-rt-14-dev
    cmake -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build-fuzz -j"$(nproc)"
    local target
    for target in settings portrule; do
        echo "== fuzz_$target, $1 s"
        mkdir -p "build-fuzz/corpus-$target"
        "build-fuzz/fuzz_$target" -max_total_time="$1" -print_final_stats=1 \
            -artifact_prefix="build-fuzz/crash-$target-" \
            "build-fuzz/corpus-$target" "tests/fuzz/corpus/$target" 2>&1 \
            | grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|SUMMARY|Test unit written' || true
        # A crash leaves its input behind: that fails the run.
        if ls build-fuzz/crash-"$target"-* >/dev/null 2>&1; then
            echo "fuzz_$target found a crash: $(ls build-fuzz/crash-"$target"-*)" >&2
            return 1
        fi
    done
}

soak() {
    install_missing "${PACKAGES[@]}"
    cmake -S . -B build-asan -DVELMORA_SANITIZE=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Debug
    cmake --build build-asan -j"$(nproc)" --target velmora-soak
    echo "== soak, $1 Saves under AddressSanitizer and UndefinedBehaviorSanitizer"
    ASAN_OPTIONS=detect_leaks=1 "build-asan/bench/velmora-soak" --cycles "$1"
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
    fuzz 15
    soak 45
    ;;
fuzz)
    fuzz "${2:-300}"
    ;;
soak)
    soak "${2:-1000}"
    ;;
bench)
    build
    "$BUILD_DIR/bench/velmora-bench" "${@:2}"
    ;;
screenshot)
    build
    mkdir -p docs
    QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tools/velmora-screenshot" docs/velmora.png
    echo "docs/velmora.png written"
    ;;
fresh-install)
    as_root sh packaging/fresh-install.sh
    ;;
package)
    install_missing "${PACKAGES[@]}" dpkg-dev debhelper scdoc lintian desktop-file-utils appstream devscripts man-db
    sh packaging/build-deb.sh
    sh packaging/check-package.sh
    deb=$(ls build-package/velmora_*.deb)
    dpkg-deb --info "$deb" | sed -n '/Depends/p'
    as_root apt-get install -y --reinstall "./$deb"
    # It starts: still running after three seconds, headless, in an empty directory.
    (cd "$(mktemp -d)" && QT_QPA_PLATFORM=offscreen timeout 3 velmora; test $? = 124) \
        && echo "velmora installed from $deb and started"
    ;;
*)
    sed -n '2,13p' "$0" >&2
    exit 2
    ;;
esac
