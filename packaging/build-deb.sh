#!/bin/sh
# Builds the Debian packages velmora and velmora-dbgsym into build-package/.
#   sh packaging/build-deb.sh          from the working tree as it is (build dirs left out)
#   sh packaging/build-deb.sh --head   from the last commit (git archive HEAD)
# The tree is copied with packaging/debian as its debian/ and built by
# dpkg-buildpackage with the distribution's flags. The tests are skipped
# (DEB_BUILD_OPTIONS=nocheck) unless DEB_BUILD_OPTIONS is set by the caller:
# they run in CI anyway. Missing build dependencies are installed when run as root.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

from=worktree
case "${1:-}" in
--head) from=HEAD ;;
"") ;;
*) sed -n '2,8p' "$0" >&2; exit 2 ;;
esac

version=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
upstream=${version%-*}
out=$root/build-package
# A fixed place, so that ccache finds its earlier results.
work=$out/tree
src=$work/velmora-$upstream
rm -rf "$work"
mkdir -p "$src"
rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo "$out"/*.build

if [ "$from" = HEAD ]; then
    git archive --format=tar HEAD | tar -xf - -C "$src"
else
    # Tracked and new files that git does not ignore, as they are now; files
    # deleted but not yet committed are left out.
    git ls-files -z --cached --others --exclude-standard |
        xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf - | tar -xf - -C "$src"
fi
rm -rf "$src/debian"
cp -a "$src/packaging/debian" "$src/debian"

cd "$src"
if ! dpkg-checkbuilddeps 2>/dev/null; then
    if [ "$(id -u)" = 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 build-dep -y --no-install-recommends "$src"
    else
        dpkg-checkbuilddeps  # names what is missing
        exit 1
    fi
fi

if [ -d /usr/lib/ccache ]; then
    PATH=/usr/lib/ccache:$PATH
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS-nocheck parallel=$(nproc)}"
# The log is kept (as debuild would keep it) for check-package.sh to read the compile lines.
log=$out/velmora_${version}_$(dpkg --print-architecture).build
{ dpkg-buildpackage -b -us -uc 2>&1 || echo $? >"$work/failed"; } | tee "$log"
if [ -f "$work/failed" ]; then
    echo "dpkg-buildpackage failed; the log is $log" >&2
    exit 1
fi

mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out"/
rm -rf "$work"
echo "built:"
ls -1 "$out"/*.deb
