#!/bin/bash
# Each program's options as its --help gives them, in English and in Russian
# (the language chosen by LANGUAGE), against its manual page in that language
# (the same options under OPTIONS / ПАРАМЕТРЫ; both pages the same exit
# statuses and the sections a reader looks for) and, where it has one, its
# bash completion.
#   bash test-options.sh packaging-dir program...
set -u
packaging=${1:?usage: test-options.sh packaging-dir program...}
shift
[ $# -gt 0 ] || { echo "no program to check" >&2; exit 2; }

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The option names at the start of --help's option lines ("  -h, --help  ..."),
# the help in the language given (en, ru).
help_options() {
    LANGUAGE=$2 "$1" --help | sed -n 's/^  \(-[-a-zA-Z]*\)\(, \(--[-a-z]*\)\)\{0,1\}.*/\1 \3/p' | tr ' ' '\n' | sed '/^$/d' | sort -u
}

# The lines of one section of an scdoc page, up to the next heading.
section() {
    awk -v want="# $2" '/^# / { inside = ($0 == want); next } inside' "$1"
}

# The option names of the section's entries: a line "*--settings* _file_" or
# "*-h*, *--help*" over its indented description (not Qt's options in the text).
page_options() {
    section "$1" "$2" | awk '/^\t/ && previous ~ /^\*-/ { print previous } { previous = $0 }' |
        grep -oE '\*--?[a-zA-Z][-a-zA-Z]*\*' | tr -d '*' | sort -u
}

# The statuses the section lists: "*0*" entries.
page_statuses() {
    section "$1" "$2" | grep -oE '^\*[0-9]+\*' | tr -d '*' | sort -u | tr '\n' ' '
}

for program in "$@"; do
    name=$(basename "$program")
    help=$(help_options "$program" ru)
    [ -n "$help" ] || { fail "$name --help lists no option"; continue; }

    en=$packaging/man/$name.1.scd
    ru=$packaging/man/ru/$name.1.scd
    for page in "$en" "$ru"; do
        [ -f "$page" ] || { fail "no manual page $page"; continue; }
        if [ "$page" = "$en" ]; then
            language=en options=OPTIONS wanted=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO")
        else
            language=ru options=ПАРАМЕТРЫ wanted=(ИМЯ ОБЗОР ОПИСАНИЕ ПАРАМЕТРЫ "КОД ВЫХОДА" ПРИМЕРЫ "СМОТРИТЕ ТАКЖЕ")
        fi
        helped=$(help_options "$program" "$language")
        for s in "${wanted[@]}"; do
            grep -qx "# $s" "$page" || fail "$page has no section '$s'"
        done
        got=$(page_options "$page" "$options")
        [ "$got" = "$helped" ] || fail "$page lists
$got
where $name --help in its language ($language) lists
$helped"
    done
    if [ -f "$en" ] && [ -f "$ru" ]; then
        a=$(page_statuses "$en" "EXIT STATUS") b=$(page_statuses "$ru" "КОД ВЫХОДА")
        [ -n "$a" ] && [ "$a" = "$b" ] || fail "$name: exit statuses '$a' in English, '$b' in Russian"
    fi

    completion=$packaging/completion/$name.bash
    [ -f "$completion" ] || continue
    got=$(
        # shellcheck source=/dev/null
        . "$completion"
        function=$(complete -p "$name" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
        COMP_WORDS=("$name" -) COMP_CWORD=1 COMP_LINE="$name -" COMP_POINT=${#COMP_LINE}
        "$function"
        printf '%s\n' "${COMPREPLY[@]}" | sort -u
    )
    long=$(grep -- '^--' <<<"$help")
    [ "$got" = "$long" ] || fail "$completion offers
$got
where $name --help lists
$long"
done

[ "$failures" = 0 ] && echo "options: --help, manual pages and completion agree for $*"
[ "$failures" = 0 ]
