#!/bin/sh
# The menu launcher: given a fake HOME and XDG_CONFIG_HOME, it makes the settings
# directory and starts the program there, or fails with a message and starts
# nothing. The launcher is taken from its template with a stub in place of
# velmora, which leaves naming the directory (--settings-dir) to the real
# program; every case runs under each POSIX shell found here.
#   sh test-launch.sh path/to/velmora-launch.in path/to/velmora
set -u
template=${1:?usage: test-launch.sh velmora-launch.in velmora}
velmora=${2:?usage: test-launch.sh velmora-launch.in velmora}
# The cases run from a directory of their own.
case $velmora in /*) ;; *) velmora=$PWD/$velmora ;; esac

T=$(mktemp -d "${TMPDIR:-/tmp}/velmora-launch-test.XXXXXX") || exit 1
trap 'chmod -R u+rwx "$T" 2>/dev/null; rm -rf "$T"' EXIT

# The stub notes where it ran, with which umask and which arguments.
cat >"$T/stub" <<STUB
#!/bin/sh
[ "\${1-}" = --settings-dir ] && exec "$velmora" "\$@"
{ pwd; umask; echo "\$#"; for a in "\$@"; do echo "[\$a]"; done; } >"$T/ran"
STUB
chmod +x "$T/stub"
sed "s|@VELMORA_LAUNCH_PROGRAM@|$T/stub|" "$template" >"$T/velmora-launch"
chmod +x "$T/velmora-launch"

failures=0
fail() {
    echo "FAIL [$shell] $name: $*"
    failures=$((failures + 1))
}

# launch <env assignments...>: runs the launcher in a clean environment from $T/cwd
# with umask 022 and two arguments, one holding a blank. $shell is split on
# purpose: "bash --posix" is a shell and its option.
launch() {
    rm -f "$T/ran" "$T/err"
    (cd "$T/cwd" && umask 022 && env -i PATH="$PATH" "$@" $shell "$T/velmora-launch" "a b" c 2>"$T/err")
    status=$?
}

# expect_started <directory>: the stub ran in that directory, with the caller's
# umask and the arguments as given.
expect_started() {
    if [ "$status" != 0 ] || [ ! -f "$T/ran" ]; then
        fail "not started (status $status): $(cat "$T/err")"
        return
    fi
    expected=$(printf '%s\n0022\n2\n[a b]\n[c]' "$1")
    [ "$(cat "$T/ran")" = "$expected" ] || fail "started as
$(cat "$T/ran")
expected
$expected"
}

# expect_refused <text>: non-zero status, the message on stderr, and the program
# started only to show the reason in a window.
expect_refused() {
    [ "$status" != 0 ] || fail "succeeded"
    if [ ! -f "$T/ran" ]; then
        fail "the reason was not shown in a window"
    elif [ "$(sed -n '3,4p' "$T/ran")" != "$(printf '2\n[--startup-failure]')" ]; then
        fail "started the program anyway: $(cat "$T/ran")"
    fi
    grep -q "$1" "$T/err" || fail "message '$(cat "$T/err")' lacks '$1'"
}

mode() { stat -c %a "$1" 2>/dev/null; }

run_cases() {
    # name: no XDG_CONFIG_HOME: ~/.config/velmora, both made 0700
    name="home only"
    rm -rf "$T/home" && mkdir -p "$T/home"
    launch HOME="$T/home"
    expect_started "$T/home/.config/velmora"
    [ "$(mode "$T/home/.config/velmora")" = 700 ] || fail "mode $(mode "$T/home/.config/velmora")"
    [ "$(mode "$T/home/.config")" = 700 ] || fail ".config mode $(mode "$T/home/.config")"

    name="XDG_CONFIG_HOME with blanks and shell characters"
    xdg="$T/my config/it's \$HOME * [x]"
    rm -rf "$T/my config"
    launch HOME="$T/home" XDG_CONFIG_HOME="$xdg"
    expect_started "$xdg/velmora"
    [ "$(mode "$xdg/velmora")" = 700 ] || fail "mode $(mode "$xdg/velmora")"

    # The directory is named by its bytes, not as text: a name that is no
    # UTF-8, or one that ends in a line end, is made and entered as it is.
    name="HOME that is no UTF-8"
    home=$(printf '%s/h\351me' "$T")
    rm -rf "$home" && mkdir -p "$home"
    launch HOME="$home"
    expect_started "$home/.config/velmora"

    name="XDG_CONFIG_HOME ending in a line end"
    xdg="$T/nl
"
    rm -rf "$xdg"
    launch HOME="$T/home" XDG_CONFIG_HOME="$xdg"
    expect_started "$xdg/velmora"

    name="empty XDG_CONFIG_HOME is ignored"
    rm -rf "$T/home" && mkdir -p "$T/home"
    launch HOME="$T/home" XDG_CONFIG_HOME=
    expect_started "$T/home/.config/velmora"

    name="relative XDG_CONFIG_HOME is ignored"
    rm -rf "$T/home" "$T/cwd/rel" && mkdir -p "$T/home"
    launch HOME="$T/home" XDG_CONFIG_HOME=rel
    expect_started "$T/home/.config/velmora"
    [ ! -e "$T/cwd/rel" ] || fail "made a directory under the launcher's working directory"

    name="existing directory and settings file are left as they are"
    mkdir -p "$T/keep/velmora" && chmod 755 "$T/keep/velmora"
    printf 'x\r\n' >"$T/keep/velmora/Quorvel.ini"
    launch HOME="$T/home" XDG_CONFIG_HOME="$T/keep"
    expect_started "$T/keep/velmora"
    [ "$(mode "$T/keep/velmora")" = 755 ] || fail "mode changed to $(mode "$T/keep/velmora")"
    [ "$(cat "$T/keep/velmora/Quorvel.ini")" = "$(printf 'x\r\n')" ] || fail "settings file changed"

    name="settings directory reached through a symbolic link"
    mkdir -p "$T/elsewhere" && rm -rf "$T/linked" && mkdir -p "$T/linked"
    ln -s "$T/elsewhere" "$T/linked/velmora"
    launch HOME="$T/home" XDG_CONFIG_HOME="$T/linked"
    expect_started "$T/linked/velmora"

    name="a file where the configuration directory should be"
    : >"$T/plainfile"
    launch HOME="$T/home" XDG_CONFIG_HOME="$T/plainfile"
    expect_refused "не удалось создать каталог настроек «$T/plainfile/velmora»"

    name="a file where the settings directory should be"
    mkdir -p "$T/filecfg" && : >"$T/filecfg/velmora"
    launch HOME="$T/home" XDG_CONFIG_HOME="$T/filecfg"
    expect_refused "не удалось создать каталог настроек «$T/filecfg/velmora»"

    name="a dangling link where the settings directory should be"
    rm -rf "$T/dangling" && mkdir -p "$T/dangling" && ln -s "$T/nowhere" "$T/dangling/velmora"
    launch HOME="$T/home" XDG_CONFIG_HOME="$T/dangling"
    expect_refused "не удалось создать каталог настроек"

    name="neither HOME nor XDG_CONFIG_HOME"
    launch
    expect_refused "ни XDG_CONFIG_HOME, ни HOME не задают"

    name="relative HOME"
    launch HOME=home
    expect_refused "ни XDG_CONFIG_HOME, ни HOME не задают"

    # Permissions do not stop root, so these run for other users only.
    if [ "$(id -u)" != 0 ]; then
        name="read-only configuration directory"
        mkdir -p "$T/ro" && chmod 555 "$T/ro"
        launch HOME="$T/home" XDG_CONFIG_HOME="$T/ro"
        expect_refused "не удалось создать каталог настроек"

        name="settings directory that cannot be entered"
        mkdir -p "$T/noenter/velmora" && chmod 600 "$T/noenter/velmora"
        launch HOME="$T/home" XDG_CONFIG_HOME="$T/noenter"
        expect_refused "не удалось войти в каталог настроек"
    fi
}

mkdir -p "$T/cwd"
for shell in sh dash bash "bash --posix" "busybox sh" posh yash; do
    command -v "${shell%% *}" >/dev/null 2>&1 || continue
    run_cases
done

if [ "$failures" != 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "launcher: all cases passed"
