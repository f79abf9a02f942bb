#!/bin/sh
# Checks the packages that packaging/build-deb.sh left in build-package/:
#   lintian -I -E --pedantic on velmora and velmora-dbgsym (overrides only with
#     a written reason, in packaging/debian/velmora.lintian-overrides),
#   desktop-file-validate on the menu entry, appstreamcli validate on the metainfo,
#   hardening: PIE, stack protector, RELRO and BIND_NOW in every program, each
#     program stripped with its debug info in velmora-dbgsym, and every compile
#     of the build log with the distribution's -D_FORTIFY_SOURCE and -O2,
#   the manual pages (English and Russian) render, their examples whole in 80 columns.
# Any error or warning fails the run.
#   sh packaging/check-package.sh [directory with the .deb files]
set -u
cd "$(dirname "$0")/.."
dir=${1:-build-package}

failed=0
bad() {
    echo "FAIL: $*"
    failed=1
}

set -- "$dir"/velmora_*.deb
deb=$1
set -- "$dir"/velmora-dbgsym_*.deb
dbgsym=$1
[ -f "$deb" ] && [ -f "$dbgsym" ] || {
    echo "no velmora and velmora-dbgsym packages in $dir: build them with sh packaging/build-deb.sh" >&2
    exit 1
}

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/pkg" && dpkg-deb -x "$dbgsym" "$tmp/dbg" || exit 1

echo "== lintian -I -E --pedantic"
# lintian warns when run as root; that note is about lintian, not the package.
lintian -I -E --pedantic --fail-on error,warning "$deb" "$dbgsym" >"$tmp/lintian" 2>"$tmp/lintian.err"
lintian_status=$?
[ -s "$tmp/lintian" ] && cat "$tmp/lintian" || echo "no tags (overrides in packaging/debian/velmora.lintian-overrides)"
grep -v 'running with root privileges is not recommended' "$tmp/lintian.err" >&2
[ "$lintian_status" = 0 ] || bad "lintian exit status $lintian_status"
grep -q '^[EW]: ' "$tmp/lintian" && bad "lintian reports errors or warnings"
# Every override silences a tag lintian still raises, at the place it names.
grep -E 'unused-override|mismatched-override' "$tmp/lintian" && bad "an override silences nothing"

echo "== desktop-file-validate"
for entry in "$tmp"/pkg/usr/share/applications/*.desktop; do
    out=$(desktop-file-validate "$entry" 2>&1)
    status=$?
    echo "${entry#"$tmp/pkg"}: ${out:-no remarks}"
    [ "$status" = 0 ] && [ -z "$out" ] || bad "desktop-file-validate"
done

echo "== appstreamcli validate --no-net"
for meta in "$tmp"/pkg/usr/share/metainfo/*.metainfo.xml; do
    out=$(appstreamcli validate --no-net "$meta" 2>&1)
    status=$?
    echo "$out"
    [ "$status" = 0 ] || bad "appstreamcli validate"
    printf '%s\n' "$out" | grep -q '^[EW]: ' && bad "appstreamcli validate reports errors or warnings"
done

echo "== hardening"
for program in "$tmp"/pkg/usr/bin/*; do
    name=${program#"$tmp/pkg"}
    # FORTIFY can only be seen in a program that calls a checked function, so it is
    # checked on the compile lines below instead.
    if ! hardening-check --nofortify --nocfprotection "$program" >"$tmp/hc"; then
        cat "$tmp/hc"
        bad "hardening-check $name"
    else
        grep -E 'Position Independent|Stack protected|Read-only reloc|Immediate binding' "$tmp/hc" |
            sed "s|^ *|$name: |"
    fi
    if readelf -S "$program" | grep -q '\.debug_info'; then
        bad "$name is not stripped"
    fi
    id=$(readelf -n "$program" | sed -n 's/.*Build ID: //p')
    if [ -z "$id" ]; then
        bad "$name has no build ID"
    elif [ ! -f "$tmp/dbg/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug" ]; then
        bad "$name: no debug info for build ID $id in $(basename "$dbgsym")"
    else
        echo "$name: stripped, debug info in $(basename "$dbgsym")"
    fi
done
set -- "$dir"/velmora_*.build
log=$1
if [ -f "$log" ]; then
    compiles=$(grep -c -E '\.o -c ' "$log")
    missing=$(grep -E '\.o -c ' "$log" |
        awk '!/-D_FORTIFY_SOURCE=[23]/ || !/ -O2 / || !/-fstack-protector-strong/' | wc -l)
    echo "$(basename "$log"): $compiles compiles, $missing without -D_FORTIFY_SOURCE, -O2 and -fstack-protector-strong"
    [ "$compiles" -gt 0 ] || bad "no compile lines in $log"
    [ "$missing" = 0 ] || bad "compiles without the distribution's flags in $log"
else
    bad "no build log $dir/velmora_*.build to check FORTIFY on"
fi

echo "== manual pages"
# Each program has its page in English and in Russian.
for program in "$tmp"/pkg/usr/bin/*; do
    name=$(basename "$program")
    for dir in man1 ru/man1; do
        page=$tmp/pkg/usr/share/man/$dir/$name.1.gz
        if [ ! -f "$page" ]; then
            bad "no manual page $dir/$name.1"
            continue
        fi
        warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || bad "$dir/$name.1: $warnings"
        echo "$dir/$name.1: $(LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | sed -n '4p' | sed 's/^ *//')"
    done
done
# Their examples, pasted from an 80-column terminal, are the commands written.
bash packaging/tests/test-man-examples.sh "$tmp"/pkg/usr/share/man/man1/*.1.gz "$tmp"/pkg/usr/share/man/ru/man1/*.1.gz ||
    bad "manual pages whose examples do not fit 80 columns"

if [ "$failed" != 0 ]; then
    echo "package check FAILED"
    exit 1
fi
echo "package check passed"
