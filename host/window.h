// The SDL window: presentation, keyboard and game controllers, frame pacing.
#pragma once
#include <SDL.h>
#include <cstdint>
#include "core/input_state.h"

int sdl_init(const char* title, int64_t scale, int fullscreen);
// 1 to go on, 0 to quit (window closed, Escape). A null frame polls and paces without presenting.
int sdl_frame(const uint32_t* frame, input_state* input);
void read_gamepad(SDL_GameController* controller, uint8_t* player, uint8_t* start, uint8_t* coin,
                  uint8_t* select);
void sdl_shutdown();

struct present_rect {
    int x, y, w, h;
};
// Where the picture goes in an output of w x h: all of it in a window, 4:3 in fullscreen.
present_rect letterbox(int w, int h, int fullscreen);
// The scale the window is made with: the one asked for, or after a warning the nearest that SDL can
// open (a window of at most 16,384 pixels a side).
int window_scale(int64_t requested);
// The keyboard's share of the input, from SDL's keyboard state (indexed by scancode).
void read_keyboard(const uint8_t* keys, input_state* input);
// Advances the deadline by one frame of a counter running at freq ticks per second and returns
// the milliseconds to sleep at now; a deadline more than 0.1 s behind is moved up to now.
uint32_t pace_frame(uint64_t* deadline, uint64_t now, uint64_t freq);
