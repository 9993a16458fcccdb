// The audio device: queued audio fed through an SDL audio stream, kept between latency bounds.
#pragma once
#include <cstdint>
#include "sound/audio_frame.h"

// Opens the device (paused) and the converter; problems only print a warning and leave no device.
void sdl_audio_init();
// Queues one video frame's audio (n <= 4096 frames at 55,555 Hz).
void sdl_queue_audio(const audio_frame* frames, int n);
void sdl_audio_shutdown();

// The queue bounds in device bytes for a device of rate r bytes per second.
uint32_t audio_trim_above(double r);  // a longer queue is trimmed
uint32_t audio_trim_to(double r);     // ... down to this
uint32_t audio_start_at(double r);    // playback starts once this much is queued
