#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, where they are missing.
set -euo pipefail
packages=(cmake g++ make python3 libgtest-dev libsdl2-dev libz80ex-dev binutils-m68k-linux-gnu
          gcc-m68k-linux-gnu z80asm ffmpeg xvfb xauth xdotool openbox strace)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "error: these packages must be installed by root: ${missing[*]}" >&2
    exit 1
  fi
  sudo=sudo
fi
# Through env, since sudo's reset environment would drop an exported variable.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
