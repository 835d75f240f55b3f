#!/usr/bin/env bash
# The installed game, as a player gets it.
#   run_install.sh tree    BUILD_DIR HELPER OUT_DIR
#       `cmake --install` of the build tree into a temporary DESTDIR with the default prefix:
#       every program, the data, the desktop entry, the icons, the metainfo and the manual
#       pages are there; desktop-file-validate and appstreamcli validate pass; each manual page
#       renders without a warning; then the installed koravi, started in an empty home under
#       Xvfb, makes its player's folder, lists the bundled songs, plays one in AUTO PLAY and
#       saves its records there (tests/e2e/run_e2e.sh, mode home).
#   run_install.sh package BUILD_DIR HELPER OUT_DIR
#       the Debian package of the build tree (scripts/package-deb.sh): lintian reports no
#       error; its tree, unpacked with dpkg-deb -x and moved to another folder, plays the same
#       way from an empty home.
# Screenshots go to OUT_DIR. Everything made on the way is removed at the end.
set -uo pipefail

mode=$1 build=$(realpath "$2") helper=$(realpath "$3") out=$(realpath -m "$4")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
app_id=org.koravistage.KoraviStage
work=$(mktemp -d /tmp/koravi-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' TERM INT HUP

fail() { echo "install[$mode]: FAIL: $*" >&2; exit 1; }
note() { echo "install[$mode]: $*"; }

# The programs answer --version and --help without a display and without making a folder.
check_programs() {
  local bin=$1 game=$2 version
  for p in "$game/koravi" "$bin/koravi-report" "$bin/koravi-play" "$bin/koravi-import" \
           "$bin/koravi-pack"; do
    [ -x "$p" ] || fail "no program $p"
  done
  version=$(HOME="$work/nohome" "$game/koravi" --version) || fail "koravi --version failed"
  [[ "$version" == "koravi (KORAVI STAGE) "[0-9]* ]] || fail "koravi --version says '$version'"
  HOME="$work/nohome" "$game/koravi" --help | grep -q -- "--folder DIR" || fail "koravi --help"
  [ ! -e "$work/nohome" ] || fail "--version or --help made a folder"
  note "$version; the five programs are there"
}

# The game's data: the nine images, both skins and every bundled song with its waves.
check_data() {
  local data=$1 n
  for f in title dataload font resultobj resultbg selback koravi_selectm_obj0 kabe result_moji2; do
    [ -s "$data/image/$f.bmp" ] || fail "no image/$f.bmp in $data"
  done
  for f in def2oct defwide; do [ -s "$data/skin/$f.txt" ] || fail "no skin/$f.txt in $data"; done
  n=$(find "$source_dir/content/songs" -name '*.pms' | wc -l)
  [ "$(find "$data/songs" -name '*.pms' | wc -l)" -eq "$n" ] || fail "not all $n songs in $data"
  for script in "$source_dir"/content/songs/*/*.pms; do
    song=$(basename "$(dirname "$script")")
    for wave in $(sed -n 's/^[0-9]*:\([a-z]*\.wav\)$/\1/p' "$script"); do
      [ -s "$data/songs/$song/$wave" ] || fail "no $song/$wave in $data"
    done
  done
  for stray in option.dat clear.dat ranking.dat ErrorLog.txt; do
    [ -z "$(find "$data" -name "$stray")" ] || fail "$stray was installed"
  done
  note "the data: 9 images, 2 skins, $n songs with their waves"
}

# The desktop entry, its icons, the metainfo and the manual pages, all valid.
check_desktop_and_manuals() {
  local share=$1 page problems shots
  desktop-file-validate "$share/applications/$app_id.desktop" || fail "desktop-file-validate"
  grep -q "^Icon=$app_id$" "$share/applications/$app_id.desktop" || fail "the entry's icon"
  for size in 16 22 24 32 48 64 128 256; do
    icon="$share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    [ "$(identify -format '%wx%h %[channels]' "$icon" 2>/dev/null)" = "${size}x${size} srgba" ] ||
      fail "no ${size}x${size} RGBA icon $icon"
  done
  appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
  # Every screenshot the metainfo names is one of docs/screenshots, with a caption.
  shots=$(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$share/metainfo/$app_id.metainfo.xml")
  [ -n "$shots" ] || fail "the metainfo names no screenshot"
  for shot in $shots; do [ -f "$source_dir/docs/screenshots/$shot" ] || fail "no screenshot $shot"; done
  [ "$(grep -c '<caption>' "$share/metainfo/$app_id.metainfo.xml")" -eq "$(echo "$shots" | wc -l)" ] ||
    fail "a screenshot without a caption"
  for page in man6/koravi.6 man1/koravi-report.1 man1/koravi-play.1 man1/koravi-import.1 \
              man1/koravi-pack.1; do
    file=$(ls "$share/man/$page" "$share/man/$page.gz" 2>/dev/null | head -n1)
    [ -n "$file" ] || fail "no manual page $page"
    # As lintian renders them; groff says nothing unless something is wrong.
    problems=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
               "$file" 2>&1 >/dev/null)
    [ -z "$problems" ] || fail "man -l $page: $problems"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q "^NAME" ||
      fail "man -l $page shows nothing"
  done
  note "desktop-file-validate, appstreamcli validate ($(echo $shots | wc -w) screenshots) and the 5 manual pages pass"
}

play_from_empty_home() {
  local game=$1 data=$2 tag=$3
  SONG=mary_lamb "$source_dir/tests/e2e/run_e2e.sh" "$game/koravi" "$data" "$helper" "$out/$tag" home ||
    fail "the installed game ($game/koravi) did not play from an empty home"
}

case "$mode" in
  tree)
    DESTDIR="$work/dest" cmake --install "$build" >"$work/install.log" 2>&1 ||
      { cat "$work/install.log" >&2; fail "cmake --install"; }
    prefix="$work/dest/usr/local"
    check_programs "$prefix/bin" "$prefix/bin"
    check_data "$prefix/share/koravi-stage"
    check_desktop_and_manuals "$prefix/share"
    play_from_empty_home "$prefix/bin" "$prefix/share/koravi-stage" tree ;;
  package)
    deb=$("$source_dir/scripts/package-deb.sh" "$build" "$work/deb" | tail -n1) || fail "package-deb.sh"
    [ -f "$deb" ] || fail "no package was made"
    note "made $(basename "$deb"), $(stat -c %s "$deb") bytes"
    lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
    grep -v '^running with root privileges' "$work/lintian.log" | sed 's/^/  lintian: /'
    ! grep -q '^E: ' "$work/lintian.log" || fail "lintian reports errors"
    dpkg-deb -x "$deb" "$work/unpacked" || fail "dpkg-deb -x"
    # Moved whole to a folder of another name and depth: the game finds its data from where
    # it lies now.
    mkdir -p "$work/elsewhere/a games folder"
    mv "$work/unpacked/usr" "$work/elsewhere/a games folder/tree"
    tree="$work/elsewhere/a games folder/tree"
    check_programs "$tree/bin" "$tree/games"
    check_data "$tree/share/koravi-stage"
    check_desktop_and_manuals "$tree/share"
    play_from_empty_home "$tree/games" "$tree/share/koravi-stage" package ;;
  *) fail "unknown mode $mode" ;;
esac
note "passed"
