#!/usr/bin/env bash
# Builds everything and runs the main job: the demo cartridge, built from source with our own system
# ROM. Its self-check lists its results (the watch line shows the pass byte 50, 'P', at 0x100006), then
# its scenes follow, 96 frames each, through one round (940 frames), with our sound driver's music:
# the system ROM's jingle during the checks, a sound check of each part and a fanfare on the results,
# then a song for each group of scenes. With a display it runs in a window and plays the sound through
# the audio device (right and left arrows step through the scenes, X, C and V play effects, Escape
# ends it); without one it runs headless and writes one screenshot of each scene and the sound
# (demo.wav) to build/demo-shots/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
run=(./build/quarvex-demo --rom-path build/demo-roms --frames 940 --input tests/cartridge/inputs.txt)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  VT_WATCH=100006 "${run[@]}"
  exit 0
fi
# The checks end near frame 72; each scene is then shown from 72 + 96 k on.
names=(results fix sizes shrink flips limit banks anim raster)
shots=()
mkdir -p build/demo-shots
for k in "${!names[@]}"; do
  shots+=(--screenshot "$((72 + 96 * k + 48)):build/demo-shots/scene-$k-${names[$k]}.png")
done
VT_WATCH=100006 "${run[@]}" --headless --wav build/demo-shots/demo.wav "${shots[@]}"
echo "screenshots of the scenes and their sound (demo.wav) in build/demo-shots/"
