#!/usr/bin/env bash
# Installs every Debian package the project needs, and SpekPy (PyPI) for
# Debian's interpreter. Idempotent: quiet when all is there.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential binutils cmake ninja-build ccache pkg-config git
  qtbase5-dev qtbase5-private-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev
  libvtk9-qt-dev libqcustomplot-dev libtiff-dev libkissfft-dev libglm-dev libxrl-dev libxxhash-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth libgl1-mesa-dri fonts-dejavu-core poppler-utils
  libboost-log-dev libboost-filesystem-dev libboost-program-options-dev libboost-locale-dev
  libboost-thread-dev libboost-regex-dev libboost-stacktrace-dev libboost-date-time-dev
  libboost-system-dev
  python3 python3-xraydb python3-xraylib python3-numpy python3-scipy python3-pip python3-tifffile python3-fabio python3-pil
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing ${#missing[@]} missing package(s): ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  echo "Packages installed."
fi

# SpekPy, the tube model of the resources generator and its tests, at the
# version the tube cache was computed with. Only the package itself: numpy
# and scipy stay Debian's, which python3-xraylib is built against. Without it
# the build still uses the cache and its test reports itself skipped.
SPEKPY_VERSION=$(cat tools/resources/tube_cache/SPEKPY_VERSION)
# (The version from the package metadata: importing SpekPy takes seconds.)
if [ "$(/usr/bin/python3 -c "import importlib.metadata as m; print(m.version('spekpy'))" 2>/dev/null)" != "$SPEKPY_VERSION" ]; then
  echo "Installing SpekPy $SPEKPY_VERSION for /usr/bin/python3"
  PIP_ARGS=(--quiet --no-deps --disable-pip-version-check --break-system-packages)
  if [ "$(id -u)" -eq 0 ]; then
    PIP_ARGS+=(--root-user-action=ignore)
  else
    PIP_ARGS+=(--user)
  fi
  /usr/bin/python3 -m pip install "${PIP_ARGS[@]}" "spekpy==$SPEKPY_VERSION" ||
    echo "warning: SpekPy could not be installed; the tube tables come from the cache" >&2
fi
