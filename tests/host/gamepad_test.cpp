// Game controllers through SDL's virtual joysticks: hot-plug into the two slots and the mapping.
#include <gtest/gtest.h>

#include <vector>

#include "host/host_state.h"
#include "host/window.h"

namespace {

// Starts only SDL's game controller part and replaces host_state, so each test begins with the
// default record. Pads are plugged in with attach and noticed by the host when poll runs a frame;
// slot then gives the joystick behind a player, so a test can press its buttons.
struct virtual_pads : testing::Test {
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
        host_state = host_record{};
        // SetUp has started SDL itself, so this is set by hand, after the line above has replaced
        // the whole record.
        host_state.sdl_started = 1;
    }
    void TearDown() override { sdl_shutdown(); }

    // Returns the SDL device index, negative on failure. The pad has as many axes and buttons as
    // SDL's controller enums name, so the tests can use the SDL_CONTROLLER_ constants as raw
    // indices.
    int attach(const char* name) {
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = name;
        return SDL_JoystickAttachVirtualEx(&d);
    }
    // One poll, with the stderr it printed.
    std::string poll(input_state* in) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(sdl_frame(nullptr, in), 1);
        return testing::internal::GetCapturedStderr();
    }
    SDL_Joystick* slot(int i) {
        return host_state.controllers[i] ? SDL_GameControllerGetJoystick(host_state.controllers[i]) : nullptr;
    }
};

TEST_F(virtual_pads, hot_plug_fills_the_free_slot) {
    input_state in = {};
    int a = attach("pad A");
    ASSERT_GE(a, 0) << SDL_GetError();
    EXPECT_EQ(poll(&in), "gamepad: pad A is player 1\n");
    ASSERT_GE(attach("pad B"), 0);
    EXPECT_EQ(poll(&in), "gamepad: pad B is player 2\n");
    ASSERT_GE(attach("pad C"), 0);
    EXPECT_EQ(poll(&in), "");  // both slots taken: ignored
    // An instance id stays with a pad while it is attached, but device indices shift: once pad A
    // at index 0 goes, pad B takes that index. The id therefore shows that player 2 kept the same
    // pad.
    SDL_JoystickID b_id = SDL_JoystickInstanceID(slot(1));
    // Unplug player 1's pad: its slot is freed and the next pad plugged in becomes player 1.
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
    EXPECT_EQ(poll(&in), "");
    EXPECT_EQ(host_state.controllers[0], nullptr);
    ASSERT_NE(host_state.controllers[1], nullptr);
    EXPECT_EQ(SDL_JoystickInstanceID(slot(1)), b_id);
    // Pad C is still attached here, yet D is expected to become player 1: a pad that was ignored
    // earlier is not picked up when a slot frees.
    ASSERT_GE(attach("pad D"), 0);
    EXPECT_EQ(poll(&in), "gamepad: pad D is player 1\n");
}

TEST_F(virtual_pads, buttons_and_stick_map_to_each_player) {
    ASSERT_GE(attach("one"), 0);
    ASSERT_GE(attach("two"), 0);
    input_state in = {};
    poll(&in);
    ASSERT_NE(slot(0), nullptr);
    ASSERT_NE(slot(1), nullptr);
    input_state idle = {};
    poll(&idle);
    const uint8_t* ib = reinterpret_cast<const uint8_t*>(&idle);
    for (size_t i = 0; i < sizeof idle; i++) EXPECT_EQ(ib[i], 0) << i;

    // The stick counts as a direction only beyond 12,000 either way: -12000 on LEFTY gives 0,
    // -12001 gives 0x01, the same bit as D-pad up. The right shoulder and the right stick's X axis
    // must map to nothing.
    const struct {
        int button;       // -1: none
        int axis, value;  // axis -1: none
        uint8_t bits, start, coin, select;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, -1, 0, 0x01, 0, 0, 0},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1, 0, 0x02, 0, 0, 0},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1, 0, 0x04, 0, 0, 0},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1, 0, 0x08, 0, 0, 0},
        {SDL_CONTROLLER_BUTTON_A, -1, 0, 0x10, 0, 0, 0},
        {SDL_CONTROLLER_BUTTON_B, -1, 0, 0x20, 0, 0, 0},
        {SDL_CONTROLLER_BUTTON_X, -1, 0, 0x40, 0, 0, 0},
        {SDL_CONTROLLER_BUTTON_Y, -1, 0, 0x80, 0, 0, 0},
        {SDL_CONTROLLER_BUTTON_START, -1, 0, 0, 1, 0, 0},
        {SDL_CONTROLLER_BUTTON_BACK, -1, 0, 0, 0, 1, 0},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, -1, 0, 0, 0, 0, 1},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, -1, 0, 0, 0, 0, 0},
        {-1, SDL_CONTROLLER_AXIS_LEFTY, -12000, 0, 0, 0, 0},
        {-1, SDL_CONTROLLER_AXIS_LEFTY, -12001, 0x01, 0, 0, 0},
        {-1, SDL_CONTROLLER_AXIS_LEFTY, 12000, 0, 0, 0, 0},
        {-1, SDL_CONTROLLER_AXIS_LEFTY, 12001, 0x02, 0, 0, 0},
        {-1, SDL_CONTROLLER_AXIS_LEFTX, -12001, 0x04, 0, 0, 0},
        {-1, SDL_CONTROLLER_AXIS_LEFTX, 12001, 0x08, 0, 0, 0},
        {-1, SDL_CONTROLLER_AXIS_RIGHTX, 32767, 0, 0, 0, 0},
    };
    for (int player = 0; player < 2; player++) {
        for (const auto& c : cases) {
            SCOPED_TRACE("player " + std::to_string(player + 1) + " button " + std::to_string(c.button) +
                         " axis " + std::to_string(c.axis) + "=" + std::to_string(c.value));
            SDL_Joystick* j = slot(player);
            if (c.button >= 0) SDL_JoystickSetVirtualButton(j, c.button, 1);
            if (c.axis >= 0) SDL_JoystickSetVirtualAxis(j, c.axis, int16_t(c.value));
            input_state got = {};
            poll(&got);
            // Zero except for this player's four fields. The whole struct is compared, so a press
            // that leaks to the other player fails too.
            input_state want = {};
            (player ? want.p2 : want.p1) = c.bits;
            (player ? want.start2 : want.start1) = c.start;
            (player ? want.coin2 : want.coin1) = c.coin;
            (player ? want.select2 : want.select1) = c.select;
            EXPECT_EQ(memcmp(&got, &want, sizeof got), 0)
                << int(got.p1) << " " << int(got.p2) << " " << int(got.start1) << int(got.start2)
                << int(got.coin1) << int(got.coin2) << int(got.select1) << int(got.select2);
            // A virtual control keeps its value until it is set again, so without this release its
            // bits would show up in the next case.
            if (c.button >= 0) SDL_JoystickSetVirtualButton(j, c.button, 0);
            if (c.axis >= 0) SDL_JoystickSetVirtualAxis(j, c.axis, 0);
        }
    }
}

}  // namespace
