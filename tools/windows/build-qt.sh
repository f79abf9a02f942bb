#!/usr/bin/env bash
# A static Qt for win32-g++, built once from Debian's qt6-base source (with
# Debian's patches) and kept outside the checkout, keyed by Qt's version, the
# configure flags and the compiler's version. Prints the prefix on stdout.
#   bash tools/windows/build-qt.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${VELMORA_CACHE:-$HOME/.cache/velmora}
cc=x86_64-w64-mingw32-g++-posix

# Only what the program and its Windows suites use (the network module for
# ports served over the network, its TLS through Windows' own Schannel);
# bundled copies throughout, so the program needs nothing but system DLLs.
flags=(-release -static -static-runtime -nomake examples -nomake tests
    -no-opengl -no-dbus -no-pkg-config -no-icu
    -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype
    -no-feature-sql -no-feature-printsupport
    -no-feature-concurrent -no-feature-xml -no-feature-vulkan -no-zstd)

version=$(apt-cache showsrc qt6-base 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1)
[ -n "$version" ] || { echo "no deb-src for qt6-base: add deb-src lines to APT's sources" >&2; exit 1; }
key=$( { echo "$version"; echo "${flags[*]}"; $cc --version | head -n 1
         dpkg-query -W -f='${Version}\n' g++-mingw-w64-x86-64-posix
         cat "$here/mingw64.cmake" "$here/wintab.h"; } | sha256sum | cut -c1-12)
prefix=$cache/qt6-win64-${version%%+*}-$key
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work=$cache/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work"
log=$work/build.log
echo "Building a static Qt $version for Windows into $prefix (log: $log)" >&2
start=$(date +%s)
(
    cd "$work"
    apt-get source "qt6-base=$version"
    src=$(find . -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
    wintab=$src/src/3rdparty/wintab
    mkdir -p "$wintab"
    cp /usr/include/wine/wine/windows/wintab.h "$wintab/wine-wintab.h"
    cp /usr/include/wine/wine/windows/pktdef.h "$wintab/pktdef.h"
    cp "$here/wintab.h" "$wintab/wintab.h"
    mkdir -p "$prefix"
    # Kept with the Qt it built: qt.toolchain.cmake loads it from here.
    cp "$here/mingw64.cmake" "$prefix/mingw64.cmake"
    mkdir build && cd build
    "../$src/configure" -prefix "$prefix" -xplatform win32-g++ "${flags[@]}" \
        -qt-host-path /usr -- -G Ninja \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw64.cmake"
    nice -n 19 cmake --build . --parallel "${VELMORA_QT_JOBS:-2}"
    cmake --install .
) >"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "Qt build failed; whole log: $log" >&2; exit 1; }
mv "$log" "$prefix/build.log"
rm -rf "$work"
echo "$(( $(date +%s) - start ))" >"$prefix/build-seconds"
touch "$prefix/.complete"
echo "Static Qt built in $(( ($(date +%s) - start) / 60 )) min" >&2
echo "$prefix"
