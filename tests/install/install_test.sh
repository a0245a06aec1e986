#!/usr/bin/env bash
# `make install DESTDIR=... PREFIX=/usr` as a packager runs it: every file in
# its place, the desktop entry and the AppStream metadata valid, and the
# manifest's uninstall removing them all again.
#
#   tests/install/install_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
passed=0
failed=0
check() { # what command...
    local what=$1
    shift
    if "$@" >/dev/null 2>"$stage/last-error"; then
        passed=$((passed + 1))
        echo "ok   $what"
    else
        failed=$((failed + 1))
        echo "FAIL $what"
        sed 's/^/     /' "$stage/last-error"
    fi
}

stage=$(mktemp -d /tmp/quillet-install.XXXXXX)
trap 'rm -rf "$stage"' EXIT
root="$stage/root"
# The install of this test writes a manifest of its own name (the files of
# the unnamed component are all there is), so a real install's manifest in
# the build folder stays as it was.
manifest="$build_dir/install_manifest_Unspecified.txt"
DESTDIR="$root" cmake -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_COMPONENT=Unspecified \
    -P "$build_dir/cmake_install.cmake" >"$stage/install.log" 2>&1
check "the install runs" test $? -eq 0

binary="$root/usr/bin/quillet"
desktop="$root/usr/share/applications/quillet.desktop"
icon="$root/usr/share/icons/hicolor/scalable/apps/quillet.svg"
metainfo="$root/usr/share/metainfo/io.github.quillet.Quillet.metainfo.xml"
manual="$root/usr/share/man/man1/quillet.1.gz"
completion="$root/usr/share/bash-completion/completions/quillet"
desktop_part=$(find "$root/usr/lib" -name quillet-desktop.so)
check "the program is in bin and runs" "$binary" --help
check "the desktop entry is in applications" test -f "$desktop"
check "the icon is in the hicolor theme as SVG" grep -q '<svg' "$icon"
check "the metadata is in metainfo" test -f "$metainfo"
check "the manual page is in man1, compressed" bash -c 'gzip -dc "$1" | grep -q "^\.TH QUILLET 1"' _ "$manual"
check "the bash completion is where bash-completion looks" test -f "$completion"
check "the desktop part is in the program's library folder" \
    bash -c '[[ "$1" == "$2"/usr/lib/*quillet/quillet-desktop.so ]]' _ "$desktop_part" "$root"
check "every library the desktop part needs is found" \
    bash -c '! ldd "$1" | grep "not found"' _ "$desktop_part"
check "nothing else was installed" test "$(find "$root" -type f | wc -l)" -eq 7

check "desktop-file-validate accepts the entry" desktop-file-validate "$desktop"
check "appstreamcli validate accepts the metadata" appstreamcli validate --no-net "$metainfo"
key() { sed -n "0,/^\[Desktop Action/s/^$1=//p" "$desktop"; }
check "Name=Quillet" test "$(key Name)" = Quillet
check "a short comment" test -n "$(key Comment)"
check "Categories=AudioVideo;Recorder;" test "$(key Categories)" = "AudioVideo;Recorder;"
check "StartupNotify=false" test "$(key StartupNotify)" = false
check "the icon named is the icon installed" test "$(key Icon).svg" = "$(basename "$icon")"
check "Exec starts the installed program" test "$(key Exec)" = quillet
check "every action's command is one quillet knows" bash -c '
    for command in $(sed -n "s/^Exec=quillet //p" "$1"); do
        "$2" --help | grep -q -- "^  $command " || exit 1
    done' _ "$desktop" "$binary"
version=$("$binary" --version)
check "the metadata's release is the program's version" \
    grep -q "<release version=\"${version#Quillet }\"" "$metainfo"
check "the manual page is of the same version" \
    bash -c 'gzip -dc "$1" | grep -q "^\.TH QUILLET 1 \"[0-9-]*\" \"$2\""' _ "$manual" "$version"
check "man formats the page without a warning" bash -c '
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$1" 2>&1 >/dev/null)
    [ -z "$out" ] || { echo "$out"; false; }' _ "$manual"
check "the completion completes the commands" bash -c '
    source "$1"
    COMP_WORDS=(quillet --screenshot-s) COMP_CWORD=1
    _quillet
    [ "${COMPREPLY[*]}" = --screenshot-screen ]' _ "$completion"
check "the metadata launches the entry and provides the program" bash -c '
    grep -q "<launchable type=\"desktop-id\">quillet.desktop</launchable>" "$1" &&
    grep -q "<binary>quillet</binary>" "$1"' _ "$metainfo"

make -s -C "$source_dir" uninstall MANIFEST="$manifest" DESTDIR="$root" >"$stage/uninstall.log" 2>&1
check "the uninstall runs" test $? -eq 0
check "the uninstall leaves no file behind" test "$(find "$root" -type f | wc -l)" -eq 0
rm -f "$manifest"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
