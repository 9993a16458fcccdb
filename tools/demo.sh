#!/usr/bin/env bash
# Builds the program and runs its main job: the demo cartridge, built from source with our own system
# ROM, for 600 frames: in a window when there is a display, headless otherwise. Its self-check writes
# the pass byte 50 ('P') at 0x100006, which the watch line shows, and lists its checks on the screen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
mode=(--headless)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then mode=(); fi
VT_WATCH=100006 ./build/quarvex-demo --rom-path build/demo-roms "${mode[@]}" --frames 600 \
  --input tests/cartridge/inputs.txt
