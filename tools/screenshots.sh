#!/usr/bin/env bash
# Pictures of the window in both languages, for the documents, into
# docs/screenshots/: on a display of their own (Xvfb, ended by PID), with the
# language chosen by the locale as the programs choose it.
#   bash tools/screenshots.sh [tree]     (tree: the Linux build, build-ci by default)
# Linux (velmora-screenshot): the server address box's context menu in
# Russian; the connection error over the whole window in English and in
# Russian; the window after a Save in English.
# Windows, when build-win/velmora.exe is built and Wine is there: velmora.exe
# under a Russian and an English user locale, with the server address box's
# context menu open, then with the connection error up after a Save to a
# simulated tracker on COM1 that does not answer.
# Everything else the run makes (the Wine prefix, its home) stays in the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${1:-build-ci}
out=$PWD/docs/screenshots
screenshot=$PWD/$tree/tools/velmora-screenshot
simtracker=$PWD/$tree/simtracker/velmora-simtracker
mkdir -p "$out"
work=$(mktemp -d "$PWD/$tree/screenshots.XXXXXX")
# A home of the run's own (D-Bus's autolaunch writes there too) and Wine's prefix.
# shellcheck source=tools/windows/wine-env.sh
. tools/windows/wine-env.sh
wine_inside "$work"
pids=()
cleanup() {
    [ -d "$work/prefix" ] && wineserver -k 2>/dev/null || true
    for pid in "${pids[@]}" "${sim_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

number=
for n in $(seq 91 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then number=$n; break; fi
done
[ -n "$number" ] || { echo "no free display number" >&2; exit 1; }
Xvfb ":$number" -screen 0 800x480x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
export DISPLAY=:$number XDG_RUNTIME_DIR=$work
unset LANGUAGE  # the locale alone chooses, as on an operator's desk

shot() {  # shot <file> <locale> <scene> [platform]
    env LC_ALL="$2" "$screenshot" -platform "${4:-xcb}" --scene "$3" "$out/$1.png"
    echo "$out/$1.png"
}
shot ru-context-menu ru_RU.UTF-8 context-menu
shot ru-connection-error ru_RU.UTF-8 connection-error
shot en-connection-error en_US.UTF-8 connection-error
shot en-saved en_US.UTF-8 saved offscreen

exe=$PWD/build-win/velmora.exe
if [ ! -f "$exe" ] || ! command -v wine >/dev/null; then
    echo "no build-win/velmora.exe or no Wine: the Windows pictures are left out"
    exit 0
fi
# Not in $(...): the tracker must be a child of this shell, to be ended by it.
start_tracker "$simtracker" "$work/tracker.log" --silent >"$work/tracker.pts"
pts=$(cat "$work/tracker.pts")
wineboot -i >"$work/wineboot.log" 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$pts" /f >/dev/null
wineserver -k 2>/dev/null || true
wineserver -w

for locale in ru_RU.UTF-8 en_US.UTF-8; do
    language=${locale%%_*}
    dir=$work/$language
    mkdir -p "$dir"
    # Qt's FreeType engine: with the system's (DirectWrite) Wine leaves the
    # boxes' text undrawn, while labels and buttons show.
    (cd "$dir" && exec env LC_ALL=$locale wine "$exe" -platform windows:fontengine=freetype >velmora.log 2>&1) &
    pids+=($!)
    # The window "Velmora" once it is mapped (Wine makes and drops windows while it starts).
    window=
    for _ in $(seq 600); do
        window=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -1) || true
        [ -n "$window" ] && break
        sleep 0.2
    done
    [ -n "$window" ] || { echo "velmora.exe showed no window under $locale" >&2; exit 1; }
    sleep 2  # the window fills its boxes after it maps
    # The server address box's context menu (Qt's texts), then closed.
    xdotool mousemove --window "$window" 74 46 click 3 2>/dev/null
    sleep 1
    env LC_ALL=$locale "$screenshot" -platform xcb --scene screen "$out/wine-$language-context-menu.png"
    echo "$out/wine-$language-context-menu.png"
    xdotool key Escape 2>/dev/null
    sleep 0.5
    # Save: the button's middle in the window (app/mainwindow.ui's geometry).
    xdotool mousemove --window "$window" 326 162 click 1 2>/dev/null
    for _ in $(seq 150); do
        [ "$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)" -gt 1 ] && break
        sleep 0.2
    done
    sleep 1
    env LC_ALL=$locale "$screenshot" -platform xcb --scene screen "$out/wine-$language-connection-error.png"
    echo "$out/wine-$language-connection-error.png"
    wineserver -k 2>/dev/null || true
    wineserver -w
done
