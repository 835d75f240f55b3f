#!/usr/bin/env bash
# Installs the Debian packages that KORAVI STAGE needs to build, run, test and package, and
# only the ones that are missing. Works as root or through sudo. The last line serves the
# install and package checks: the desktop entry and AppStream validators, the manual-page
# renderer, dpkg-shlibdeps and lintian.
set -euo pipefail

# The MIDI backend talks to alsa-lib and libjack. librtmidi-dev accepts either JACK
# (libjack-dev is JACK 1, libjack-jackd2-dev JACK 2) and apt would take JACK 1, the first it
# names, unless JACK 2 comes in the same install: JACK 2 is listed, so a fresh machine gets
# it in one go, and a machine that has JACK 1 gets it swapped for JACK 2 (apt removes
# libjack0 and libjack-dev). JACK 2's server (jackd2) runs the port tests and the external
# latency measurement: its dummy driver, its synchronous mode and its clock are what they
# rely on. libxtst-dev: the latency measurement presses keys through the X server.
PACKAGES=(
  build-essential cmake pkg-config clang libclang-rt-dev clang-format
  libsdl2-dev libsdl2-ttf-dev zlib1g-dev libfontconfig-dev libx11-dev
  librtmidi-dev libasound2-dev libjack-jackd2-dev jackd2 libfluidsynth-dev timgm6mb-soundfont
  fonts-ipafont-gothic fontconfig
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xdotool x11-utils imagemagick libxtst-dev
  desktop-file-utils appstream man-db groff-base dpkg-dev fakeroot lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
# Another package-manager run (an unattended upgrade, a second terminal) holds the locks for a
# while: wait for it, up to ten minutes, instead of failing at once.
WAIT=(-o DPkg::Lock::Timeout=600 -o APT::Lock::Timeout=600)
$SUDO apt-get "${WAIT[@]}" update -qq
$SUDO apt-get "${WAIT[@]}" install -y -qq --no-install-recommends "${missing[@]}"
