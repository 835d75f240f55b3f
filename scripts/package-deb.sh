#!/usr/bin/env bash
# Builds the Debian package of an existing build tree:
#   scripts/package-deb.sh BUILD_DIR OUT_DIR
# The tree `make install` makes with the prefix /usr (binaries stripped, the game moved to
# /usr/games as Debian wants it, manual pages and the changelog compressed, the copyright file
# beside them) is packed by dpkg-deb as root-owned
# files, so no fakeroot is needed. The dependencies are those dpkg-shlibdeps finds from the
# libraries the programs link, plus the General MIDI SoundFont and the IPA fonts the game
# looks up at start. Nothing is rebuilt: the build tree must be built already.
# Prints the package's path on the last line.
set -euo pipefail

build=$(realpath "$1")
out=$(realpath -m "$2")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
packaging="$source_dir/packaging/debian"

[ -f "$build/CMakeCache.txt" ] || { echo "package-deb: $build is no build tree" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package-deb: no project version in $build" >&2; exit 1; }
arch=$(dpkg --print-architecture)
maintainer="KORAVI STAGE developers <maintainers@users.noreply.c-seed-2452a3c8.example>"

work=$(mktemp -d "${TMPDIR:-/tmp}/koravi-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
root="$work/root"
mkdir -p "$root"

DESTDIR="$root" cmake --install "$build" --prefix /usr --strip >/dev/null
# Debian keeps games in /usr/games; from there the data is still at ../share/koravi-stage.
mkdir -p "$root/usr/games"
mv "$root/usr/bin/koravi" "$root/usr/games/koravi"

doc="$root/usr/share/doc/koravi-stage"
mkdir -p "$doc"
cp "$packaging/copyright" "$doc/copyright"
sed -e "s/@VERSION@/$version/" -e "s/@MAINTAINER@/$maintainer/" "$packaging/changelog" |
  gzip -9n >"$doc/changelog.gz"
find "$root/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +

# dpkg-shlibdeps reads the package's name from debian/control of its current folder.
mkdir -p "$work/src/debian"
printf 'Source: koravi-stage\n\nPackage: koravi-stage\nArchitecture: any\n' \
  >"$work/src/debian/control"
shlibs=$(cd "$work/src" && dpkg-shlibdeps -O "$root"/usr/games/* "$root"/usr/bin/* 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || { echo "package-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
depends="$shlibs, timgm6mb-soundfont | fluid-soundfont-gm | sf2-soundfont-gm, fonts-ipafont-gothic"

find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod go-w {} +
mkdir -p "$root/DEBIAN"
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/md5sums"
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@MAINTAINER@/$maintainer/" \
  -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" "$packaging/control.in" >"$root/DEBIAN/control"

mkdir -p "$out"
deb="$out/koravi-stage_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
