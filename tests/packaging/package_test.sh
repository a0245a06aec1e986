#!/usr/bin/env bash
# The Debian package as a user gets it: lintian finds no error in it, apt-get
# installs it into a clean Debian 12 root made with debootstrap, the
# installed program answers --version and --help and opens its windows there,
# and apt-get remove takes every file of it away again.
#
#   tests/packaging/package_test.sh SOURCE_DIR BUILD_DIR VERSION
#
# Needs root, for the chroot. The root's base is made once and kept in
# $QUILLET_PACKAGE_CACHE (default /var/cache/quillet-package-test) with the
# packages apt-get downloaded into it; each run starts from a fresh copy.
set -uo pipefail

# Mounts made inside a private mount namespace end with it, however the
# test ends.
if [ "${1:-}" != --in-namespace ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "needs root for the chroot (CI runs it as root)"
        exit 77
    fi
    exec unshare --mount --propagation private -- "$0" --in-namespace "$@"
fi
shift
source_dir=$1
build_dir=$2
version=$3
cache=${QUILLET_PACKAGE_CACHE:-/var/cache/quillet-package-test}
passed=0
failed=0
check() { # what command...
    local what=$1
    shift
    if "$@" >"$stage/last-output" 2>&1; then
        passed=$((passed + 1))
        echo "ok   $what"
    else
        failed=$((failed + 1))
        echo "FAIL $what"
        tail -n 40 "$stage/last-output" | sed 's/^/     /'
    fi
}
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}
elapsed() { echo "$(($(date +%s) - started)) s"; }
started=$(date +%s)

stage=$(mktemp -d /tmp/quillet-package.XXXXXX)
root="$stage/root"
cleanup() {
    umount "$root/proc" 2>/dev/null
    rm -rf "$stage"
}
trap cleanup EXIT

# The package, as `make package` makes it, into a folder of this test's own.
(cd "$build_dir" && cpack -G DEB -B "$stage/out") >"$stage/cpack.log" 2>&1
deb="$stage/out/quillet_${version}_amd64.deb"
check "cpack makes quillet_${version}_amd64.deb" test -f "$deb"
[ -f "$deb" ] || { cat "$stage/cpack.log"; finish; }

field() { dpkg-deb -f "$deb" "$1"; }
check "the package's version is the project's" test "$(field Version)" = "$version"
check "its dependencies come from the libraries the program links" \
    bash -c '[[ "$1" == *"libqt6core6 ("* && "$1" == *"libavcodec59 ("* && "$1" == *"libpulse0 ("* ]]' \
    _ "$(field Depends)"
check "it depends on the screenshot tools it runs" \
    bash -c '[[ ", $1," == *", maim,"* && ", $1," == *", slop,"* ]]' _ "$(field Depends)"
check "it recommends the portal and PipeWire" \
    bash -c '[[ "$1" == *"xdg-desktop-portal,"* && "$1" == *"pipewire,"* ]]' _ "$(field Recommends)"
# Errors fail; warnings and the rest are printed.
lintian --allow-root --fail-on error "$deb" >"$stage/lintian.log" 2>&1
check "lintian reports no error" test $? -eq 0
sed 's/^/     lintian: /' "$stage/lintian.log"

# The machine's own Debian sources and fetching settings, so the clean root
# reaches what this machine reaches.
sources() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' |
        awk '$2 ~ /^bookworm(-updates|-security)?$/' | sort -u
}
[ -n "$(sources)" ] || apt-get update -q >"$stage/host-update.log" 2>&1
mirror=$(sources | awk '$2 == "bookworm" { print $1; exit }')
check "the machine has Debian 12 sources" test -n "$mirror"
[ -n "$mirror" ] || finish

mkdir -p "$cache/archives"
exec 9>"$cache/lock"
flock -w 1200 9
# A base older than a month is made anew, so the updates it needs stay few.
if [ ! -f "$cache/bookworm/.made" ] || [ -n "$(find "$cache/bookworm/.made" -mtime +30)" ]; then
    rm -rf "$cache/bookworm" "$cache/bookworm.new"
    debootstrap --variant=minbase bookworm "$cache/bookworm.new" "$mirror" \
        >"$stage/debootstrap.log" 2>&1 &&
        rm -f "$cache/bookworm.new/var/cache/apt/archives/"*.deb &&
        touch "$cache/bookworm.new/.made" && mv "$cache/bookworm.new" "$cache/bookworm"
    check "debootstrap makes a Debian 12 root" test -f "$cache/bookworm/.made"
    [ -f "$cache/bookworm/.made" ] || { tail -n 20 "$stage/debootstrap.log"; finish; }
fi
cp -a "$cache/bookworm" "$root"
sources | awk '{ print "deb " $1 " " $2 " main" }' >"$root/etc/apt/sources.list"
apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|https?::Proxy)' \
    >"$root/etc/apt/apt.conf.d/00machine"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# A root thrown away after the test needs no sync after every file.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
# Linked, not copied: the cache's packages save the download.
rm -f "$root/var/cache/apt/archives/"*.deb
cp -al "$cache/archives/." "$root/var/cache/apt/archives/" 2>/dev/null ||
    cp -a "$cache/archives/." "$root/var/cache/apt/archives/"
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
echo "     the clean root is ready after $(elapsed)"

check "apt-get update in the clean root" in_root apt-get update -q
check "apt-get can install the package with its Recommends" \
    in_root sh -c "cd /tmp && apt-get install -s ./$(basename "$deb") | grep -q '^Inst pipewire '"
check "apt-get install ./quillet_${version}_amd64.deb" \
    in_root sh -c "cd /tmp && apt-get install -y -q --no-install-recommends ./$(basename "$deb")"
echo "     installed after $(elapsed)"
# The cache keeps what this install used and what can still be had.
in_root apt-get autoclean -q >/dev/null 2>&1
rm -f "$cache/archives/"*.deb
cp -al "$root/var/cache/apt/archives/"*.deb "$cache/archives/" 2>/dev/null ||
    cp -a "$root/var/cache/apt/archives/"*.deb "$cache/archives/" 2>/dev/null
in_root dpkg -L quillet >"$stage/ours" 2>/dev/null

check "quillet --version from /usr/bin says Quillet $version" \
    test "$(in_root /usr/bin/quillet --version)" = "Quillet $version"
in_root /usr/bin/quillet --help >"$stage/help" 2>&1
check "quillet --help from /usr/bin lists the commands" \
    bash -c '[ "$1" -eq 0 ] && grep -q -- "^  --record-display " "$2"' _ $? "$stage/help"
# Its windows need QML modules that no library dependency names: they load,
# and Quillet keeps running, without a display of its own.
mkdir -p "$root/tmp/home" "$root/tmp/run"
chmod 700 "$root/tmp/run"
in_root env HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run QT_QPA_PLATFORM=offscreen \
    QT_QUICK_BACKEND=software timeout 6 /usr/bin/quillet >"$stage/launch.log" 2>&1
launched=$?
check "the installed Quillet starts and opens its panel (no QML module missing)" \
    bash -c '[ "$1" -eq 124 ] && ! grep -E "qrc:|not installed|QQml" "$2" || { cat "$2"; false; }' \
    _ "$launched" "$stage/launch.log"
rm -rf "$root/tmp/home" "$root/tmp/run"

# apt-get remove leaves nothing of ours and takes nothing else.
files() {
    find "$root" -xdev \( -path "$root/proc" -o -path "$root/tmp" -o -path "$root/var/cache" \
        -o -path "$root/var/lib/apt" -o -path "$root/var/lib/dpkg" -o -path "$root/var/log" \) \
        -prune -o -print | sed "s|^$root||" | sort
}
files >"$stage/before"
check "apt-get remove quillet" in_root apt-get remove -y -q quillet
files >"$stage/after"
check "the package is gone from dpkg's list" \
    bash -c '! chroot "$1" dpkg-query -W -f="\${Status}\n" quillet 2>/dev/null | grep -q installed' \
    _ "$root"
check "the package had files" test "$(wc -l <"$stage/ours")" -gt 5
check "no file of the package is left" \
    bash -c 'while read -r path; do [ -d "$1$path" ] || [ ! -e "$1$path" ] || { echo "$path"; exit 1; }; done <"$2"' \
    _ "$root" "$stage/ours"
check "the removal took only the package's files" \
    bash -c 'comm -23 "$1" "$2" | grep -vxF -f "$3"; [ "${PIPESTATUS[1]}" -eq 1 ]' \
    _ "$stage/before" "$stage/after" "$stage/ours"
check "and added none" bash -c '! comm -13 "$1" "$2" | grep .' _ "$stage/before" "$stage/after"
echo "     done after $(elapsed)"
finish
