#!/bin/sh
# make deb-check: installs the package with apt in a throwaway root and removes it again.
#   tools/deb-check.sh PACKAGE.deb      (as root; needs unshare and overlayfs)
# The throwaway root is this system's own root under an overlay whose changes live in memory and
# vanish with it. In it the libraries and programs the package declares (its Depends and
# Recommends) are first removed, so that apt must bring them back from the package's own fields;
# then both programs are run, marlquin-cli renders the bundled figure with POV-Ray, the package is
# removed with apt, and nothing of it may be left: none of its files, no dpkg record, and no
# mention of it in the desktop's caches (MIME types, icons, manual pages) the triggers rebuild.
set -eu
deb=$(realpath "$1")
name=$(basename "$deb")
[ "$(id -u)" -eq 0 ] || { echo "deb-check needs root (sudo make deb-check): it mounts a throwaway root" >&2; exit 1; }
if [ -z "${MARLQUIN_THROWAWAY_ROOT:-}" ]; then
    # A mount namespace of its own: every mount below ends with the script, whatever happens.
    exec unshare --mount --propagation private env MARLQUIN_THROWAWAY_ROOT=1 sh "$0" "$@"
fi

scratch=$(mktemp -d)
trap 'umount -R "$scratch" 2>/dev/null; rmdir "$scratch"' EXIT
mount -t tmpfs marlquin-deb-check "$scratch"
mkdir "$scratch/upper" "$scratch/work" "$scratch/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/upper,workdir=$scratch/work" "$scratch/root"
root=$scratch/root
for fs in proc sys dev; do mount --rbind "/$fs" "$root/$fs"; done
mount -t tmpfs tmpfs "$root/tmp"
[ -f /etc/resolv.conf ] && mount --bind /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/$name"

inside() { chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# What the package declares, without the versions: "libc6, libqt6core6, ..., povray".
declared=$(dpkg-deb -f "$deb" Depends Recommends | sed 's/^[A-Za-z]*: //; s/([^)]*)//g; s/[,|]/ /g' | tr -s ' \n' ' ')
removable=""
for package in $declared; do
    case $package in libc6 | libgcc-s1 | libstdc++6) continue ;; esac  # the system's own
    inside dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" &&
        removable="$removable $package"
done
echo "== removing what the package must bring:$removable"
[ -z "$removable" ] || inside apt-get remove -y -qq $removable >/dev/null

echo "== apt install ./$name"
inside apt-get install -y -q "/tmp/$name" || {
    echo "== apt could not install it from what it has; its package lists renewed:"
    inside apt-get update -qq && inside apt-get install -y -q "/tmp/$name"
} || fail "apt did not install $name"
files=$(inside dpkg-query -L marlquin)

echo "== the programs, as installed"
for program in marlquin marlquin-cli; do
    inside ldd "/usr/bin/$program" | grep "not found" && fail "$program misses a library"
    said=$(inside env -u DISPLAY "$program" --version)
    [ "$said" = "$program $(dpkg-deb -f "$deb" Version)" ] || fail "$program --version says \"$said\""
done
inside sh -c 'cp -r /usr/share/doc/marlquin/examples /tmp/figure && cd /tmp/figure &&
    marlquin-cli render -q --size 64x48 -o figure.png figure.obj' >/dev/null ||
    fail "marlquin-cli render did not render the bundled figure of the package"
inside whatis marlquin marlquin-cli >/dev/null || fail "the manual pages' index does not list marlquin and marlquin-cli"
inside grep -q marlquin /usr/share/applications/mimeinfo.cache || fail "the MIME cache does not offer marlquin for model/obj"

echo "== apt remove marlquin"
inside apt-get remove -y -q marlquin
left=""
for file in $files; do
    [ -e "$root$file" ] || continue
    [ -d "$root$file" ] && inside dpkg-query -S "$file" >/dev/null 2>&1 && continue  # another package's folder too
    left="$left $file"
done
[ -z "$left" ] || fail "apt remove left:$left"
state=$(inside dpkg-query -W -f='${db:Status-Status}' marlquin 2>/dev/null || true)
[ -z "$state" ] || [ "$state" = not-installed ] || fail "dpkg still records marlquin as $state"
# man-db's trigger adds pages to its index but leaves dropping those removed to its daily job.
inside mandb -q
inside whatis marlquin >/dev/null 2>&1 && fail "the manual pages' index still lists marlquin"
inside whatis marlquin-cli >/dev/null 2>&1 && fail "the manual pages' index still lists marlquin-cli"
# Any change of the throwaway root that names marlquin, but the logs, apt's own records and the
# index of manual pages (a database file keeps the bytes of what it deleted; whatis asked it).
mentions=$(cd "$scratch/upper" && grep -rlai marlquin . 2>/dev/null | grep -v '^\./var/log/\|^\./var/cache/apt/\|^\./var/lib/apt/\|^\./var/cache/man/' || true)
[ -z "$mentions" ] || fail "after apt remove marlquin is still named in:$(echo "$mentions" | sed 's/^\./ /' | tr -d '\n')"
echo "ok: $name installs with apt, works, and apt remove leaves nothing behind"
