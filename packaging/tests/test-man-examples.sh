#!/bin/bash
# The EXAMPLES of each manual page as man shows them in an 80-column
# terminal: every example line as written, never wrapped (a list of ports
# wrapped onto a line of its own is pasted as a command of its own), a line
# carried onto the next ending in a backslash, and no line wider than the
# terminal.
#   bash test-man-examples.sh page...   (roff, compressed or not)
set -u
[ $# -gt 0 ] || { echo "no manual page to check" >&2; exit 2; }
export LC_ALL=C.UTF-8 MANROFFSEQ=''
columns=80

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The section EXAMPLES (ПРИМЕРЫ in Russian) rendered this wide, up to the next
# heading or the page's footer (its last line).
examples() {  # examples <page> <width>
    MANWIDTH=$2 man -E UTF-8 -l "$1" 2>/dev/null | sed '$d; s/[[:space:]]*$//' |
        awk '/^(EXAMPLES|ПРИМЕРЫ)$/ { inside = 1; next } /^[^ ]/ { inside = 0 } inside'
}

for page in "$@"; do
    [ -f "$page" ] || { fail "no manual page $page"; continue; }
    narrow=$(examples "$page" "$columns")
    # Wide enough that nothing wraps: the examples as they are written.
    wide=$(examples "$page" 1000)
    [ -n "$wide" ] || { fail "$page has no EXAMPLES"; continue; }
    # The examples proper are indented deeper than the section's own text.
    while IFS= read -r line; do
        case $line in "        "*) ;; *) continue ;; esac
        grep -qxF -- "$line" <<<"$narrow" ||
            fail "$page: this example wraps in $columns columns: ${line#"${line%%[! ]*}"}"
    done <<<"$wide"
    # A line indented under the one before continues that command: only
    # after a backslash does the shell read it so.
    previous= previous_indent=0
    while IFS= read -r line; do
        [ "${#line}" -le "$columns" ] || fail "$page: wider than $columns columns: ${line#"${line%%[! ]*}"}"
        text=${line#"${line%%[! ]*}"} indent=$((${#line} - ${#text}))
        if [ -n "$text" ] && [ -n "$previous" ] && [ "$indent" -gt "$previous_indent" ] &&
            [ "$previous_indent" -ge 8 ] && [ "${previous: -1}" != '\' ]; then
            fail "$page: no backslash before the continued line: $text"
        fi
        previous=$text previous_indent=$indent
    done <<<"$narrow"
done

[ "$failures" = 0 ] && echo "man-examples: every example fits $columns columns in $# pages"
[ "$failures" = 0 ]
