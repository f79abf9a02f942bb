#!/bin/bash
# velmora-provision's bash completion: options, files after --settings and
# --log, serial devices (from a directory of the test's own standing for /dev)
# and COM names as the port.
#   bash test-completion.sh path/to/velmora-provision.bash
set -u
script=${1:?usage: test-completion.sh velmora-provision.bash}
T=$(mktemp -d "${TMPDIR:-/tmp}/velmora-completion-test.XXXXXX") || exit 1
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/dev/serial/by-id" "$T/cwd"
touch "$T/dev/ttyUSB0" "$T/dev/ttyACM1" "$T/dev/ttyS0" "$T/dev/tty0" "$T/dev/ttyprintk" \
    "$T/dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0" "$T/cwd/fleet.ini" "$T/cwd/fleet.csv"
# shellcheck source=/dev/null
. "$script"
_velmora_provision_dev=$T/dev
cd "$T/cwd" || exit 1

failures=0
# expect "<words of the command line>" "<expected replies, sorted, one a line>"
expect() {
    read -r -a COMP_WORDS <<<"$1"
    # A line ending in a blank completes a new, empty word.
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$1
    COMP_POINT=${#1}
    _velmora_provision
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
    if [ "$got" != "$2" ]; then
        echo "FAIL: '$1' completes to
$got
expected
$2"
        failures=$((failures + 1))
    fi
}
d=$T/dev

expect "velmora-provision --l" "--list
--log
--log-format"
expect "velmora-provision --" "$(printf '%s\n' --attempts --cacert --defaults --dry-run --help --list --log --log-format \
    --new-devices --reply-window --settings --settle --version --watch | sort)"
expect "velmora-provision --r" "--reply-window"
expect "velmora-provision --log fleet.csv --log-format " "csv
excel"
expect "velmora-provision --log-format=e" "--log-format=excel"
expect "velmora-provision --new-devices=$d/se" "--new-devices=$d/serial"
# As bash hands it over: split at "=".
expect "velmora-provision --new-devices = $d/se" "$d/serial"
expect "velmora-provision --log-format = " "csv
excel"
expect "velmora-provision --watch --settle " ""
expect "velmora-provision --reply-window " ""
expect "velmora-provision --settings fl" "fleet.csv
fleet.ini"
expect "velmora-provision --log fleet.c" "fleet.csv"
expect "velmora-provision --watch $d/serial/" "$d/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0"
expect "velmora-provision $d/tty" "$d/ttyACM1
$d/ttyS0
$d/ttyUSB0"
expect "velmora-provision COM" "$(printf 'COM%s\n' 1 2 3 4 5 6 7 8 9)"
expect "velmora-provision --defaults COM3" "COM3"

# Registered for the program's name.
complete -p velmora-provision | grep -q -- '-F _velmora_provision' || {
    echo "FAIL: not registered for velmora-provision"
    failures=$((failures + 1))
}

[ "$failures" = 0 ] && echo "completion: all cases passed"
[ "$failures" = 0 ]
