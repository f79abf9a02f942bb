#!/bin/sh
# Installs the package from build-package/ into a fresh minimal Debian 12
# (debootstrap, about 850 MB once the dependencies are in), starts it there
# headless, once directly and once the way the menu entry does, and removes
# that system again, whatever happens. Needs root and network access.
#   sh packaging/fresh-install.sh [velmora_*.deb]
set -eu
cd "$(dirname "$0")/.."

if [ "$(id -u)" != 0 ]; then
    echo "fresh-install.sh needs root (debootstrap, chroot, mount)" >&2
    exit 1
fi
deb=${1:-}
if [ -z "$deb" ]; then
    set -- build-package/velmora_*.deb
    deb=$1
fi
[ -f "$deb" ] || { echo "no package: build it first with sh packaging/build-deb.sh" >&2; exit 1; }
command -v debootstrap >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends debootstrap

root=$(mktemp -d /tmp/velmora-debian12.XXXXXX)
cleanup() {
    # proc must be gone before the tree is removed, or rm would walk into it.
    if mountpoint -q "$root/proc"; then
        umount "$root/proc" || umount -l "$root/proc"
    fi
    if mountpoint -q "$root/proc"; then
        echo "$root/proc is still mounted: $root left in place" >&2
    else
        rm -rf "$root"
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
cp "$deb" "$root/tmp/velmora.deb"
mount -t proc proc "$root/proc"
chroot "$root" sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/velmora.deb'

# Still running after three seconds, headless: it started and did not fall over.
chroot "$root" sh -c 'mkdir -p /root/w && cd /root/w && QT_QPA_PLATFORM=offscreen timeout 3 velmora; test $? = 124' ||
    { echo "velmora did not keep running in the fresh system" >&2; exit 1; }
echo "velmora started in a fresh Debian 12"
chroot "$root" sh -c 'cd / && HOME=/root QT_QPA_PLATFORM=offscreen timeout 3 /usr/libexec/velmora/velmora-launch; test $? = 124 && test -d /root/.config/velmora' ||
    { echo "the menu entry's launcher did not start velmora in ~/.config/velmora" >&2; exit 1; }
echo "the menu entry's launcher started it in ~/.config/velmora"
chroot "$root" sh -c 'test -f /usr/share/doc/velmora/copyright && test -f /usr/share/doc/velmora/changelog.Debian.gz' ||
    { echo "/usr/share/doc/velmora is incomplete" >&2; exit 1; }
echo "fresh install checked; removing $root"
