// The serial calendar chip: command shift register, time read-out and the time pulse.
#include "bus/calendar.h"

// A half period of the power-on 64 Hz pulse, so status A never divides by zero before a reset.
calendar_record calendar = {0, 0, 0, 0, 0, 0, 93750};

namespace {

constexpr int64_t cycles_per_second = 12000000;

uint64_t bcd(int value) { return static_cast<uint64_t>(value / 10 % 10 << 4 | value % 10); }

}  // namespace

uint64_t calendar_word(std::time_t time) {
    std::tm local;
    if (!localtime_r(&time, &local)) {
        // No local time to be had: Saturday 1 January 2000, midnight.
        local = std::tm{};
        local.tm_mday = 1;
        local.tm_wday = 6;
        local.tm_year = 100;
    }
    return bcd(local.tm_sec) | bcd(local.tm_min) << 8 | bcd(local.tm_hour) << 16 | bcd(local.tm_mday) << 24 |
           static_cast<uint64_t>(local.tm_wday & 0xF) << 32 |
           static_cast<uint64_t>((local.tm_mon + 1) & 0xF) << 36 |
           bcd((local.tm_year % 100 + 100) % 100) << 40;
}

uint64_t calendar_now() { return calendar_word(std::time(nullptr)); }

void calendar_reset() {
    calendar.data_in = 0;
    calendar.clk = 0;
    calendar.stb = 0;
    calendar.command = 0;
    calendar.mode = 0;
    calendar.tp_half_period = 93750;
    calendar.shift = calendar_now();
}

void calendar_control(uint8_t value) {
    calendar.data_in = value & 1;
    int clk = value >> 1 & 1;
    int stb = value >> 2 & 1;
    // The clock edge comes before the strobe edge of the same write.
    if (clk && !calendar.clk) {
        calendar.command = static_cast<uint8_t>((calendar.command >> 1 | calendar.data_in << 3) & 0x0F);
        if (calendar.mode == 1) {
            calendar.shift = calendar.shift >> 1 | static_cast<uint64_t>(calendar.data_in) << 47;
        }
    }
    if (stb && !calendar.stb) {
        calendar.mode = calendar.command & 0x0F;
        static constexpr int64_t pulse_rates[4] = {64, 256, 2048, 4096};
        static constexpr int64_t pulse_seconds[4] = {1, 10, 30, 60};
        if (calendar.mode == 3) {
            calendar.shift = calendar_now();
        } else if (calendar.mode >= 4 && calendar.mode <= 7) {
            calendar.tp_half_period = cycles_per_second / pulse_rates[calendar.mode - 4] / 2;
        } else if (calendar.mode >= 8 && calendar.mode <= 11) {
            calendar.tp_half_period = pulse_seconds[calendar.mode - 8] * (cycles_per_second / 2);
        }
        // A time set (mode 2) is not applied: the chip keeps showing the host's time.
    }
    calendar.clk = clk;
    calendar.stb = stb;
}

uint8_t calendar_status_bits(int64_t cycles) {
    int pulse = static_cast<int>(cycles / calendar.tp_half_period & 1);
    int data = calendar.mode == 1 ? static_cast<int>(calendar.shift & 1)
                                  : static_cast<int>(cycles / (cycles_per_second / 2) & 1);
    return static_cast<uint8_t>(pulse << 6 | data << 7);
}
