// Stand-ins for the parts of the machine around the bus, recording what the bus asks of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "core/verify.h"

struct device_event {
    std::string what;
    uint32_t address;
    uint32_t value;
    bool operator==(const device_event&) const = default;
};

extern std::vector<device_event> device_events;
extern std::vector<access_record> logged_accesses;
extern uint8_t fake_sound_reply;

// Video registers read back as a fixed pattern of their address; palette words are kept.
uint16_t fake_video_word(uint32_t address);
void set_fake_palette(uint32_t address, uint16_t word);

// Clears the events, the log, the palette and the clock.
void reset_fakes();
