# Sourced by tools/windows/test.sh and tools/screenshots.sh: a Wine prefix and
# a home inside the tree, and simulated trackers run in the background.

# wine_inside <folder>: the prefix in <folder>/prefix, the home in <folder>/home.
wine_inside() {
    export WINEPREFIX=$1/prefix WINEARCH=win64 WINEDEBUG=-all
    # No Mono or Gecko: nothing here needs them, and their installers would ask.
    # No menu builder: it would put desktop entries for the installer's Start-menu
    # shortcuts into the user's real home, pointing into a prefix deleted after.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    # A home inside the tree as well: Wine links the prefix's Desktop, Documents,
    # Downloads, Music, Pictures and Videos to the home (or its folders of those
    # names), and keeps its font cache there; D-Bus's autolaunch keeps its
    # address there. The user's own home stays as it was.
    export HOME=$1/home XDG_CONFIG_HOME=$1/home/.config XDG_DATA_HOME=$1/home/.local/share \
        XDG_CACHE_HOME=$1/home/.cache
    mkdir -p "$HOME"
}

# start_tracker <simtracker> <log> [options]: starts a simulated tracker in the
# background, in Russian whatever the locale (checks read its log's words),
# adds its PID to sim_pids and prints its pseudo-terminal. Call it outside
# $(...): the tracker must be a child of the calling shell, to be ended by it.
sim_pids=()
start_tracker() {
    local simtracker=$1 log=$2 pts=
    shift 2
    LANGUAGE=ru "$simtracker" "$@" >"$log" 2>&1 &
    sim_pids+=($!)
    for _ in $(seq 50); do
        pts=$(grep -o -m1 '/dev/pts/[0-9]*' "$log" 2>/dev/null || true)
        [ -n "$pts" ] && break
        sleep 0.1
    done
    [ -n "$pts" ] || { cat "$log" >&2; echo "the simulated tracker named no pseudo-terminal" >&2; exit 1; }
    echo "$pts"
}
