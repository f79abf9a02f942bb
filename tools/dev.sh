#!/usr/bin/env bash
# Short names for the CMake presets, on Debian 12. A verb first installs the
# Debian packages it needs that are missing (apt-get, as root or through sudo);
# with everything installed, nothing here needs root.
#   bash tools/dev.sh demo              build the demo alone and start the window, COM1 bound to a simulated tracker
#   bash tools/dev.sh test              what CI runs: unit suites with -Werror and the package's flags (build-ci/), under ASan+UBSan, fuzz corpus replay, the .deb checked, the Windows build tested under Wine
#   bash tools/dev.sh build             build everything in build/ (the default preset)
#   bash tools/dev.sh bench             build and print the benchmark table
#   bash tools/dev.sh fuzz [seconds]    fuzz each libFuzzer target for that long (default 300), starting from its corpus
#   bash tools/dev.sh soak [cycles]     Saves against the simulated tracker under ASan+UBSan, live heap watched (default 1000)
#   bash tools/dev.sh screenshot        render the window after a Save, headless, into docs/velmora.png
#   bash tools/dev.sh package           build the .deb and check it (packaging/build-deb.sh, packaging/check-package.sh)
#   bash tools/dev.sh fresh-install     install that .deb into a fresh Debian 12 and start it there
#   bash tools/dev.sh windows           cross-build the Windows program, its zip and installer (dist/), test it under Wine
#   bash tools/dev.sh setup             install every package the verbs above use
set -euo pipefail
cd "$(dirname "$0")/.."

# qt6-translations-l10n: Qt's own texts in Russian, for the window and (built
# into it) the Windows program.
# qt6-tools-dev, qt6-l10n-tools: Qt Linguist's CMake functions, lupdate and
# lrelease, which build the catalogues of the programs' own texts.
BASE=(cmake ninja-build g++ ccache qt6-base-dev qt6-serialport-dev fonts-liberation2 qt6-translations-l10n
      qt6-tools-dev qt6-l10n-tools)
CLANG=(clang libclang-rt-14-dev)
# The Windows build: MinGW-w64, Debian's Qt source with its host tools, Wine's
# Wintab headers, NSIS, and Wine on a virtual display for the tests.
WINDOWS=(g++-mingw-w64-x86-64-posix qt6-base-dev-tools libwine-dev dpkg-dev nsis zip wine wine64 fonts-wine xvfb xauth x11-utils
         xdotool locales)
PACKAGING=(debhelper devscripts dpkg-dev lintian appstream desktop-file-utils scdoc man-db file xvfb xauth)
# The network line's suite: a real ser2net, pyserial's client beside ours, openssl for TLS keys.
NETWORK=(ser2net python3-serial openssl)
# The accessibility client test: the buses, pyatspi, and xdotool to hand the window the keyboard (with xvfb).
A11Y=(at-spi2-core python3-pyatspi dbus-x11 xdotool)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

need() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get -o DPkg::Lock::Timeout=600 update
        as_root env DEBIAN_FRONTEND=noninteractive \
            apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
    fi
    # Rebuilds of unchanged sources come from the compiler cache.
    if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
        export CMAKE_CXX_COMPILER_LAUNCHER=ccache
    fi
}

# Source packages for the Windows build's Qt: deb-src lines beside the
# existing deb ones, in the same form, when there are none.
deb_src() {
    apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version:' && return
    echo "Adding deb-src lines for Debian's sources"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            as_root tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    else
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | as_root tee /etc/apt/sources.list.d/debian-src.list >/dev/null
    fi
    as_root apt-get -o DPkg::Lock::Timeout=600 update
}

positive() {
    [[ "$1" =~ ^[1-9][0-9]*$ ]] || { echo "$2 takes a positive whole number, not '$1'" >&2; exit 2; }
}

# A packaging script; its absence is an error, never a skip.
script() {
    [ -f "packaging/$1" ] || { echo "packaging/$1 is missing: the package cannot be built or checked" >&2; exit 1; }
    sh "packaging/$1" "${@:2}"
}

# The flags the Debian package is compiled and linked with: dpkg-buildflags
# under the hardening options that packaging/debian/rules sets, read from
# there so that they are named in one place.
package_flags() {
    local options
    options=$(sed -n 's/^export DEB_BUILD_MAINT_OPTIONS *= *//p' packaging/debian/rules)
    [ -n "$options" ] || { echo "packaging/debian/rules sets no DEB_BUILD_MAINT_OPTIONS" >&2; exit 1; }
    DEB_BUILD_MAINT_OPTIONS=$options dpkg-buildflags --get "$1"
}

# The ci tree (build-ci/) with the package's flags, so that -Werror stops on
# every warning the package build prints (_FORTIFY_SOURCE's unused results,
# say). debhelper hands CPPFLAGS to CMake inside CXXFLAGS; so does this. The
# flags are given at every configure, so they stay whatever ran before.
ci() {
    local cxxflags ldflags
    cxxflags="$(package_flags CXXFLAGS) $(package_flags CPPFLAGS)"
    ldflags=$(package_flags LDFLAGS)
    cmake --preset ci -DCMAKE_CXX_FLAGS="$cxxflags" \
        -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags"
    cmake --build --preset ci
    # Here the accessibility client test runs; it does not skip.
    VELMORA_REQUIRE_ACCESSIBILITY_CLIENT=1 ctest --preset ci
}

build_target() {
    cmake --preset default
    cmake --build --preset default ${1:+--target "$1"}
}

# The Windows program: the static Qt (built once, cached outside the
# checkout), build-win/ with -Werror, dist/'s zip and installer, then its
# suites under Wine, talking to the simulated tracker built for this machine.
windows() {
    deb_src
    bash tools/windows/build.sh
    bash tools/windows/test.sh "$1"
}

fuzz() {
    local seconds=$1 target rc log
    need "${BASE[@]}" "${CLANG[@]}"
    cmake --workflow --preset fuzz  # build, then replay the corpus
    for target in settings portrule; do
        echo "== fuzz_$target, $seconds s"
        mkdir -p "build-fuzz/corpus-$target"
        log="build-fuzz/fuzz-$target.log"
        rc=0
        # New inputs go to build-fuzz/corpus-*; the tracked corpus is only read.
        "build-fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="build-fuzz/crash-$target-" \
            "build-fuzz/corpus-$target" "tests/fuzz/corpus/$target" >"$log" 2>&1 || rc=$?
        tail -n 12 "$log"
        if [ "$rc" != 0 ]; then
            echo "fuzz_$target failed with exit status $rc; whole output in $log" >&2
            return 1
        fi
    done
}

case "${1:-}" in
setup)
    need "${BASE[@]}" "${CLANG[@]}" "${PACKAGING[@]}" "${A11Y[@]}" "${WINDOWS[@]}" "${NETWORK[@]}"
    ;;
build)
    need "${BASE[@]}"
    build_target
    ;;
demo)
    need "${BASE[@]}"
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        echo "No display: the window needs a desktop session (or run it with QT_QPA_PLATFORM=vnc)." >&2
        exit 1
    fi
    cmake --preset default
    cmake --build --preset demo
    # The settings file is read from and written to the current directory.
    mkdir -p build/demo-run && cd build/demo-run && exec ../demo/velmora-demo
    ;;
test)
    need "${BASE[@]}" "${CLANG[@]}" "${PACKAGING[@]}" "${A11Y[@]}" "${WINDOWS[@]}" "${NETWORK[@]}"
    ci                                # build-ci/: everything with -Werror and the package's flags, unit suites
    cmake --workflow --preset asan    # build-asan/: unit suites under ASan and UBSan
    cmake --workflow --preset fuzz    # build-fuzz/: each fuzzer on its corpus files
    script build-deb.sh
    script check-package.sh
    windows build-ci/simtracker/velmora-simtracker  # build-win/, dist/: the Windows program under Wine
    ;;
fuzz)
    positive "${2:-300}" "fuzz"
    fuzz "${2:-300}"
    ;;
soak)
    cycles=${2:-1000}
    positive "$cycles" "soak"
    need "${BASE[@]}"
    cmake --preset asan
    cmake --build --preset asan --target velmora-soak
    echo "== soak, $cycles Saves under AddressSanitizer and UndefinedBehaviorSanitizer"
    ASAN_OPTIONS=detect_leaks=1 QT_QPA_PLATFORM=offscreen build-asan/bench/velmora-soak --cycles "$cycles"
    ;;
bench)
    need "${BASE[@]}"
    build_target velmora-bench
    build/bench/velmora-bench "${@:2}"
    ;;
screenshot)
    need "${BASE[@]}"
    build_target velmora-screenshot
    mkdir -p docs
    QT_QPA_PLATFORM=offscreen build/tools/velmora-screenshot docs/velmora.png
    echo "docs/velmora.png written"
    ;;
package)
    need "${BASE[@]}" "${PACKAGING[@]}"
    script build-deb.sh
    script check-package.sh
    ;;
fresh-install)
    need "${BASE[@]}" "${PACKAGING[@]}" debootstrap
    [ -f packaging/fresh-install.sh ] || { echo "packaging/fresh-install.sh is missing" >&2; exit 1; }
    as_root sh packaging/fresh-install.sh "${@:2}"
    ;;
windows)
    need "${BASE[@]}" "${WINDOWS[@]}"
    build_target velmora-simtracker        # the tracker the Wine suites talk to, in build/
    windows build/simtracker/velmora-simtracker
    ;;
*)
    sed -n '2,15p' "$0" >&2
    exit 2
    ;;
esac
