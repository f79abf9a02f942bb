#!/usr/bin/env bash
# Cross-builds the Windows program with -Werror against the static Qt
# (build-qt.sh), in build-win/, and packs it: dist/velmora-<version>-win64.zip
# (portable: Quorvel.ini beside the program) and the NSIS installer
# dist/velmora-<version>-win64-setup.exe (settings in %APPDATA%\Velmora), both
# with the technicians' guide, in Russian and in English, beside the programs.
#   bash tools/windows/build.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
qt=$(bash tools/windows/build-qt.sh)
tree=build-win

# -static: the C++ runtime and libgcc go into the program, which then needs
# only the system's DLLs.
cmake -S . -B "$tree" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DCMAKE_EXE_LINKER_FLAGS=-static -DBUILD_TESTING=ON -DVELMORA_BENCHMARKS=OFF
cmake --build "$tree" --target velmora velmora-provision tst_portrule tst_language tst_boundedcall tst_comname tst_settingsfile_win tst_comport \
    tst_portsource_win

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$tree/CMakeCache.txt")
name=velmora-$version-win64
stage=$tree/stage/$name
rm -rf "$tree/stage" && mkdir -p "$stage" dist
x86_64-w64-mingw32-strip -o "$stage/velmora.exe" "$tree/velmora.exe"
x86_64-w64-mingw32-strip -o "$stage/velmora-provision.exe" "$tree/velmora-provision.exe"
printf '%s\r\n' "Velmora $version for 64-bit Windows." "" \
    "Start velmora.exe from this folder: the settings file Quorvel.ini is kept beside it." \
    "COM1 to COM9 are the ports Windows gives those numbers (Device Manager, Ports)." "" \
    "velmora-provision.exe configures trackers from the command line with the same settings file:" \
    "velmora-provision.exe --help lists its options." "" \
    "velmora-guide-ru.txt is the technicians' guide in Russian, velmora-guide-en.txt in English." \
    "The programs speak English when Windows' display language is English, Russian otherwise." \
    >"$stage/README.txt"
# The technicians' guide as text Notepad opens as it is: UTF-8 with its
# byte-order mark (older Notepads take text without one for the ANSI code
# page), CR LF line ends. ASCII names: Explorer's zip folder may not read
# other names right.
guides=(velmora-guide-ru.txt velmora-guide-en.txt)
for source in packaging/USER-GUIDE.md:velmora-guide-ru.txt packaging/USER-GUIDE.en.md:velmora-guide-en.txt; do
    { printf '\357\273\277'; sed 's/\r*$/\r/' "${source%%:*}"; } >"$stage/${source#*:}"
done
rm -f "dist/$name.zip"
(cd "$tree/stage" && zip -qr -X "../../dist/$name.zip" "$name")

# The installer's copy: the marker that sends the settings to %APPDATA%\Velmora.
installed=$tree/stage/installed
mkdir -p "$installed"
cp "$stage/velmora.exe" "$stage/velmora-provision.exe" "${guides[@]/#/$stage/}" "$installed/"
printf '%s\r\n' "Velmora keeps its settings in %APPDATA%\\Velmora when this file is beside it." \
    >"$installed/velmora-installed"
makensis -V2 -DVERSION="$version" -DSOURCE="$(pwd)/$installed" \
    -DOUTFILE="$(pwd)/dist/$name-setup.exe" packaging/windows/velmora.nsi
ls -l "dist/$name.zip" "dist/$name-setup.exe"
