#!/usr/bin/env bash
# Builds the program and runs its main job: the demo cartridge, built from source with our own system
# ROM, headless for 600 frames. Its self-check writes the pass byte 50 ('P') at 0x100006, which the
# watch line shows.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
VT_WATCH=100006 ./build/quarvex-demo --rom-path build/demo-roms --headless --frames 600 \
  --input tests/cartridge/inputs.txt
