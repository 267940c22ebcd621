#!/usr/bin/env bash
# Installs everything the builds and tests need on a Debian 12 machine, idempotently (run as
# root). With --linux-only it stops after the native packages; otherwise it also prepares the
# Windows cross build (static libraries from Debian source packages and a Wine prefix).
set -euo pipefail

REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_only=0
[[ "${1:-}" == "--linux-only" ]] && linux_only=1

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache zip unzip openssl python3
  libzip-dev libmbedtls-dev nlohmann-json3-dev libfmt-dev googletest libgtest-dev libgmock-dev
  libcurl4-openssl-dev libcurl3-gnutls libssl-dev libpng-dev nasm libasio-dev dosbox
  libglfw3-dev libimgui-dev libfreetype-dev libx11-dev fonts-open-sans fonts-dejavu-core
  # Signs the players' program (scripts/release.sh), also with the key on a PKCS#11 token; the
  # release test puts its throw-away key on a SoftHSM token.
  osslsigncode libengine-pkcs11-openssl softhsm2
  xvfb xauth x11-utils x11-apps x11-xserver-utils xdotool netpbm desktop-file-utils
  # The play bench clicks PLAY and watches the frames itself (bench/e2e/play_watch.cpp).
  libxtst-dev
  # A small window manager for bench/e2e/measure_play.sh: full screen as on a desktop.
  evilwm
  # The Wine play test reads the launcher's status line from a screenshot.
  tesseract-ocr tesseract-ocr-eng
  clang-16 libclang-rt-16-dev libc++-16-dev libc++abi-16-dev
  # The Linux launcher's desktop tools: the file chooser and opening folders (scripts/run.sh).
  zenity xdg-utils
  # What the Linux build of DOSBox Staging loads (the linux-staging preset, the play-chain test);
  # SDL opens libGL itself, Mesa draws under Xvfb.
  libsdl2-2.0-0 libsdl2-image-2.0-0 libspeexdsp1 libopusfile0 libglib2.0-0 libasound2 libpng16-16
  libgl1 libgl1-mesa-dri
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Another apt run may hold the lock for a while on a fresh machine.
  for attempt in 1 2 3 4 5 6; do
    if apt-get -o DPkg::Lock::Timeout=300 update -qq && \
       apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}"; then
      break
    fi
    [[ $attempt == 6 ]] && { echo "setup: apt-get failed" >&2; exit 1; }
    sleep 10
  done
else
  echo "setup: native packages present"
fi

if ((linux_only == 0)); then
  bash "$REPO_ROOT/scripts/win-deps.sh"
fi
