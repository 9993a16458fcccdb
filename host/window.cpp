/*
 * Shows 320 x 224 frames through SDL, collects keyboard and gamepad input and holds the run to
 * 59.185606 frames a second. sdl_init puts window, renderer and texture into host_state, sdl_frame
 * then does one round of events, input, drawing and sleeping, and sdl_shutdown releases what
 * exists, also after an sdl_init that failed halfway. letterbox, read_keyboard and pace_frame work
 * on their arguments alone and need no open window.
 */
#include "host/window.h"

#include <cstdio>
#include <cstdlib>

#include "host/audio_out.h"
#include "host/host_state.h"

// The request stays 64 bits wide until it is checked, so a huge number cannot wrap into the range.
// The limit is 16384 / 320 = 51, a window 16,320 pixels wide; the height, 224 per step, is smaller
// and needs no check. A request of 0 becomes 1, and 60 becomes 51.
int window_scale(int64_t requested) {
    // SDL refuses a window wider or taller than 16,384 pixels ("Window is too large.").
    const int64_t largest = 16384 / 320;
    if (requested >= 1 && requested <= largest) return int(requested);
    const int use = requested < 1 ? 1 : int(largest);
    fprintf(stderr, "warning: --scale %lld out of range, using %d\n", static_cast<long long>(requested), use);
    return use;
}

// On -1 the objects made so far stay in host_state, where sdl_shutdown finds them.
int sdl_init(const char* title, int64_t requested_scale, int fullscreen) {
    const int scale = window_scale(requested_scale);
    if (!title) title = "quarvex";
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "error: SDL_Init: %s\n", SDL_GetError());
        return -1;
    }
    host_state.sdl_started = 1;
    host_state.fullscreen = fullscreen ? 1 : 0;
    // A fullscreen window gets the windowed size too: it is the size SDL restores when F11 leaves fullscreen.
    uint32_t flags = SDL_WINDOW_RESIZABLE;
    if (host_state.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    host_state.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * 320,
                                         scale * 224, flags);
    if (!host_state.window) {
        fprintf(stderr, "error: SDL_CreateWindow: %s\n", SDL_GetError());
        return -1;
    }
    host_state.renderer = SDL_CreateRenderer(host_state.window, -1, SDL_RENDERER_ACCELERATED);
    if (!host_state.renderer) {
        fprintf(stderr, "warning: no accelerated renderer (%s), using software\n", SDL_GetError());
        host_state.renderer = SDL_CreateRenderer(host_state.window, -1, SDL_RENDERER_SOFTWARE);
        if (!host_state.renderer) {
            fprintf(stderr, "error: SDL renderer: %s\n", SDL_GetError());
            return -1;
        }
    }
    // The pixels are 32-bit values with alpha on top, the same layout write_png takes, so frames
    // are uploaded without conversion.
    host_state.texture = SDL_CreateTexture(host_state.renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, 320, 224);
    if (!host_state.texture) {
        fprintf(stderr, "error: SDL renderer: %s\n", SDL_GetError());
        return -1;
    }
    // pace_frame adds one period before it compares, so the first frame is due about 16.9 ms from
    // here.
    host_state.next_deadline = SDL_GetPerformanceCounter();
    sdl_audio_init();
    // Controllers already plugged in are announced by SDL as added events, so sdl_frame opens them
    // and nothing is opened here.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        fprintf(stderr, "warning: no gamepads: %s\n", SDL_GetError());
    return 0;
}

// An output of 1920 x 1080 gives c = 1440 and bars of 240 at the sides; 1080 x 1920 is narrower
// than c = 2560, so the picture is 1080 x 810 at y = 555. In a window the picture stretches with
// it.
present_rect letterbox(int w, int h, int fullscreen) {
    present_rect r = {0, 0, w, h};
    if (fullscreen && w > 0 && h > 0) {
        int c = (h * 4) / 3;
        if (w < c)
            r = {0, (h - (w * 3) / 4) / 2, w, (w * 3) / 4};
        else
            r = {(w - c) / 2, 0, c, h};
    }
    return r;
}

// Bits are ORed into p1, but the start, coin and other switches are assigned, so this has to run
// before read_gamepad.
void read_keyboard(const uint8_t* keys, input_state* in) {
    static const struct {
        // Scancodes stand for key positions, so the four buttons stay side by side on other
        // keyboard layouts.
        SDL_Scancode key;
        uint8_t bit;
    } p1_keys[] = {
        {SDL_SCANCODE_UP, 0x01},    {SDL_SCANCODE_DOWN, 0x02}, {SDL_SCANCODE_LEFT, 0x04},
        {SDL_SCANCODE_RIGHT, 0x08}, {SDL_SCANCODE_Z, 0x10},    {SDL_SCANCODE_X, 0x20},
        {SDL_SCANCODE_C, 0x40},     {SDL_SCANCODE_V, 0x80},
    };
    for (const auto& k : p1_keys)
        if (keys[k.key]) in->p1 |= k.bit;
    in->start1 = keys[SDL_SCANCODE_1] ? 1 : 0;
    in->start2 = keys[SDL_SCANCODE_2] ? 1 : 0;
    in->select1 = keys[SDL_SCANCODE_3] ? 1 : 0;
    in->coin1 = keys[SDL_SCANCODE_5] ? 1 : 0;
    in->coin2 = keys[SDL_SCANCODE_6] ? 1 : 0;
    in->service = keys[SDL_SCANCODE_9] ? 1 : 0;
    in->test = keys[SDL_SCANCODE_F2] ? 1 : 0;
}

// Only sets bits, so a pad adds to what the keyboard pressed and cannot release it.
void read_gamepad(SDL_GameController* c, uint8_t* player, uint8_t* start, uint8_t* coin, uint8_t* select) {
    int x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    int y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    auto button = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
    // Axes run from -32768 to 32767 with y growing downwards; a stick within 12000 of the centre
    // counts as at rest.
    if (button(SDL_CONTROLLER_BUTTON_DPAD_UP) || y < -12000) *player |= 0x01;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || y > 12000) *player |= 0x02;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x < -12000) *player |= 0x04;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x > 12000) *player |= 0x08;
    if (button(SDL_CONTROLLER_BUTTON_A)) *player |= 0x10;
    if (button(SDL_CONTROLLER_BUTTON_B)) *player |= 0x20;
    if (button(SDL_CONTROLLER_BUTTON_X)) *player |= 0x40;
    if (button(SDL_CONTROLLER_BUTTON_Y)) *player |= 0x80;
    if (button(SDL_CONTROLLER_BUTTON_START)) *start |= 1;
    if (button(SDL_CONTROLLER_BUTTON_BACK)) *coin |= 1;
    if (button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)) *select |= 1;
}

// Steps from the old deadline, not from now, so an inexact sleep is made up in the next frame.
// With freq 1,000,000, a deadline of 0 becomes 16896; at now = 10000 the wait is 6896 ticks,
// returned as 6 ms.
uint32_t pace_frame(uint64_t* deadline, uint64_t now, uint64_t freq) {
    *deadline += uint64_t(double(freq) / 59.185606);
    if (now < *deadline) return uint32_t((*deadline - now) * 1000 / freq);
    // A smaller lag is caught up by frames without sleep; a longer stall is forgotten, or a burst
    // of fast frames would follow it.
    if (now - *deadline > freq / 10) *deadline = now;
    return 0;
}

// Takes the lower free slot, so a pad plugged in again can get its old player back; a third pad is
// ignored. A failed open stores null and leaves the slot free.
static void controller_added(int device_index) {
    int slot = !host_state.controllers[0] ? 0 : !host_state.controllers[1] ? 1 : -1;
    if (slot < 0) return;
    SDL_GameController* c = SDL_GameControllerOpen(device_index);
    host_state.controllers[slot] = c;
    if (c) {
        const char* name = SDL_GameControllerName(c);
        fprintf(stderr, "gamepad: %s is player %d\n", name ? name : "(unnamed)", slot + 1);
    }
}

// SDL names a removed pad by instance id, not by the device index of the added event, hence the
// search through the open ones.
static void controller_removed(SDL_JoystickID id) {
    for (auto& c : host_state.controllers) {
        if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) {
            SDL_GameControllerClose(c);
            c = nullptr;
        }
    }
}

static void present(const uint32_t* frame) {
    SDL_UpdateTexture(host_state.texture, nullptr, frame, 320 * 4);
    // Clears the bars that letterbox leaves uncovered.
    SDL_RenderClear(host_state.renderer);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(host_state.renderer, &w, &h);
    present_rect r = letterbox(w, h, host_state.fullscreen);
    if (getenv("VT_WINDOW_TRACE")) {
        if (host_state.window_trace_count++ == 0)
            fprintf(stderr, "[window] output %dx%d dst %d,%d %dx%d fullscreen=%d\n", w, h, r.x, r.y, r.w, r.h,
                    host_state.fullscreen);
    }
    SDL_Rect dst = {r.x, r.y, r.w, r.h};
    SDL_RenderCopy(host_state.renderer, host_state.texture, nullptr, &dst);
    SDL_RenderPresent(host_state.renderer);
}

int sdl_frame(const uint32_t* frame, input_state* input) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                return 0;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_ESCAPE) return 0;
                if (e.key.keysym.sym == SDLK_F11) {
                    host_state.fullscreen = !host_state.fullscreen;
                    if (host_state.window)
                        SDL_SetWindowFullscreen(host_state.window,
                                                host_state.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                }
                break;
            case SDL_CONTROLLERDEVICEADDED:
                controller_added(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                controller_removed(e.cdevice.which);
                break;
            default:
                break;
        }
    }

    // Polling the events has also brought SDL's key table up to date.
    read_keyboard(SDL_GetKeyboardState(nullptr), input);
    if (host_state.controllers[0])
        read_gamepad(host_state.controllers[0], &input->p1, &input->start1, &input->coin1, &input->select1);
    if (host_state.controllers[1])
        read_gamepad(host_state.controllers[1], &input->p2, &input->start2, &input->coin2, &input->select2);

    if (frame && host_state.texture) present(frame);

    uint64_t freq = SDL_GetPerformanceFrequency();
    // Runs after drawing, so the time spent there is taken off the sleep.
    uint32_t ms = pace_frame(&host_state.next_deadline, SDL_GetPerformanceCounter(), freq);
    if (ms) SDL_Delay(ms);
    return 1;
}

// Children go before their parents: texture, renderer, window, then SDL itself. The cleared
// pointers keep a second call from destroying them twice.
void sdl_shutdown() {
    for (auto& c : host_state.controllers) {
        if (c) SDL_GameControllerClose(c);
        c = nullptr;
    }
    sdl_audio_shutdown();
    if (host_state.texture) SDL_DestroyTexture(host_state.texture);
    if (host_state.renderer) SDL_DestroyRenderer(host_state.renderer);
    if (host_state.window) SDL_DestroyWindow(host_state.window);
    host_state.texture = nullptr;
    host_state.renderer = nullptr;
    host_state.window = nullptr;
    if (host_state.sdl_started) SDL_Quit();
    host_state.sdl_started = 0;
}
