#!/bin/sh
# The Debian package, as make deb makes it, built once into DIR and inspected by the other steps.
#   package_test.sh build    BUILD_DIR DIR            cpack into DIR
#   package_test.sh contents DIR VERSION              name, fields, files, programs, changelog
#   package_test.sh lintian  DIR VERSION README.md    no error; each warning listed in the README
#   package_test.sh desktop  DIR VERSION SOURCE_DIR   menu entry and AppStream metadata, validated
set -eu
step=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$step" = build ]; then
    rm -rf "$3"
    cpack -G DEB --config "$2/CPackConfig.cmake" -B "$3" >"$3.log" 2>&1 || { cat "$3.log" >&2; fail "cpack failed"; }
    exit 0
fi
dir=$2
version=$3
deb=$dir/marlquin_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; the files made: $(ls "$dir")"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

case $step in
contents)
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = marlquin ] || fail "the package is named $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "the package is at $(field Version), not $version"
    for library in libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6; do
        field Depends | grep -q "\\b$library\\b" || fail "Depends: $(field Depends) lacks $library"
    done
    [ "$(field Recommends)" = povray ] || fail "Recommends: $(field Recommends), not povray"
    [ "$(field Suggests)" = "ffmpeg, slurm-client" ] || fail "Suggests: $(field Suggests)"
    listing=$(dpkg-deb --contents "$deb")
    for file in usr/bin/marlquin usr/bin/marlquin-cli usr/share/man/man1/marlquin.1.gz \
        usr/share/man/man1/marlquin-cli.1.gz usr/share/bash-completion/completions/marlquin-cli \
        usr/share/applications/marlquin.desktop usr/share/icons/hicolor/256x256/apps/marlquin.png \
        usr/share/icons/hicolor/scalable/apps/marlquin.svg \
        usr/share/metainfo/invalid.marlquin.marlquin.metainfo.xml usr/share/doc/marlquin/copyright \
        usr/share/doc/marlquin/changelog.gz usr/share/doc/marlquin/examples/figure.obj \
        usr/share/doc/marlquin/examples/Trimap.mcr; do
        echo "$listing" | grep -q " \\./$file\$" || fail "the package holds no /$file"
    done
    echo "$listing" | grep -v ' root/root ' && fail "files not owned by root"
    # The programs as packaged (stripped), with the version of the project; no display needed.
    for program in marlquin marlquin-cli; do
        said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$program" --version)
        [ "$said" = "$program $version" ] || fail "$program --version says \"$said\""
    done
    changelog=$root/usr/share/doc/marlquin/changelog.gz
    [ "$(zcat "$changelog" | dpkg-parsechangelog -l - -S Version)" = "$version" ] ||
        fail "the changelog's newest entry is not $version"
    head -n 1 "$root/usr/share/doc/marlquin/copyright" |
        grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
        fail "the copyright file is not in the machine-readable format"
    # Marlquin's own files under the MIT licence, marlquin-cli also under CLI11's BSD-3-clause.
    copyright=$root/usr/share/doc/marlquin/copyright
    awk '/^Files: \*$/ {getline; getline; print}' "$copyright" | grep -qx "License: MIT" ||
        fail "the copyright file does not give Marlquin's files the MIT licence"
    grep -qx "License: MIT and BSD-3-clause" "$copyright" || fail "the copyright file lost CLI11's BSD-3-clause terms"
    grep -q "<project_license>MIT</project_license>" "$root/usr/share/metainfo/invalid.marlquin.marlquin.metainfo.xml" ||
        fail "the AppStream metadata names no project licence"
    ;;
lintian)
    readme=$4
    as_root=""
    [ "$(id -u)" -eq 0 ] && as_root=--allow-root
    report=$(lintian $as_root --fail-on error --tag-display-limit 0 "$deb") || { echo "$report"; fail "lintian reports an error"; }
    echo "$report"
    for tag in $(echo "$report" | sed -n 's/^W: [^:]*: \([^ ]*\).*/\1/p' | sort -u); do
        grep -q "\`$tag\`" "$readme" || fail "lintian warns $tag, which the README does not list"
    done
    ;;
desktop)
    desktop=$root/usr/share/applications/marlquin.desktop
    desktop-file-validate "$desktop" || fail "the menu entry is not valid"
    grep -qx 'MimeType=model/obj;' "$desktop" || fail "the menu entry does not offer itself for model/obj"
    appstreamcli validate-tree --no-net "$root" || fail "the AppStream metadata is not valid"
    metainfo=$(echo "$root"/usr/share/metainfo/*.metainfo.xml)
    grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream metadata names no release $version"
    for picture in $(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo"); do
        [ -f "$4/docs/screenshots/$picture" ] || fail "the AppStream metadata shows $picture, which docs/screenshots lacks"
    done
    ;;
*) fail "no step $step" ;;
esac
echo "ok: $step"
