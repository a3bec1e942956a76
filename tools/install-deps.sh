#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and any named as arguments,
# skipping those already present.
set -euo pipefail
packages=(cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev povray povray-includes python3
          clang libclang-rt-14-dev zlib1g-dev qt6-base-dev libgl1-mesa-dri xvfb xauth openbox xdotool x11-utils desktop-file-utils
          scdoc dpkg-dev lintian appstream bash-completion man-db ffmpeg slurm-wlm munge stress-ng "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
