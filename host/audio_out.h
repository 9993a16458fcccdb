// The audio device: queued audio fed through an SDL audio stream, kept between latency bounds.
#pragma once
#include <SDL.h>
#include <cstdint>
#include "sound/audio_frame.h"

// Opens the device (paused) and the converter; problems only print a warning and leave no device.
void sdl_audio_init();
// Takes an open device whose granted format is in host_state.audio_obtained: the converter to it and
// the history of queued audio. On failure the device is closed after a warning.
void sdl_audio_use_device(SDL_AudioDeviceID dev);
// Queues one video frame's audio (n <= 4096 frames at 55,555 Hz).
void sdl_queue_audio(const audio_frame* frames, int n);
void sdl_audio_shutdown();

// The queue bounds in device bytes for a device of rate r bytes per second.
uint32_t audio_trim_above(double r);  // a longer queue is trimmed
uint32_t audio_trim_to(double r);     // ... down to this
uint32_t audio_start_at(double r);    // playback starts once this much is queued
