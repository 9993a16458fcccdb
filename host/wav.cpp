#include "host/wav.h"

#include <cstdint>
#include <cstdio>

#include "host/host.h"
#include "host/host_state.h"

static void put_le16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

static void put_le32(uint8_t* p, uint32_t v) {
    put_le16(p, v);
    put_le16(p + 2, v >> 16);
}

static int write_header(FILE* f, uint32_t data_bytes) {
    uint8_t h[44];
    const char* tags = "RIFFWAVEfmt data";
    for (int i = 0; i < 4; i++) {
        h[i] = uint8_t(tags[i]);
        h[8 + i] = uint8_t(tags[4 + i]);
        h[12 + i] = uint8_t(tags[8 + i]);
        h[36 + i] = uint8_t(tags[12 + i]);
    }
    put_le32(h + 4, data_bytes + 36);
    put_le32(h + 16, 16);
    put_le16(h + 20, 1);
    put_le16(h + 22, 2);
    put_le32(h + 24, 55555);
    put_le32(h + 28, 222220);
    put_le16(h + 32, 4);
    put_le16(h + 34, 16);
    put_le32(h + 40, data_bytes);
    return fwrite(h, 1, 44, f) == 44 ? 0 : -1;
}

// One line per file: the first failure is the one reported.
static void wav_fail(const char* line = "error: cannot write %s\n") {
    if (!host_state.wav_failed) fprintf(stderr, line, host_state.wav_path);
    host_state.wav_failed = 1;
}

int wav_open(const char* path) {
    FILE* f = path ? fopen(path, "wb") : nullptr;
    if (!f) {
        fprintf(stderr, "error: cannot write %s\n", path ? path : "(no path)");
        return -1;
    }
    host_state.wav_file = f;
    host_state.wav_path = path;
    host_state.wav_data_bytes = 0;
    host_state.wav_failed = 0;
    host_state.wav_full = 0;
    if (write_header(f, 0) != 0) wav_fail();
    return 0;
}

void wav_append(const audio_frame* frames, int n) {
    if (!host_state.wav_file || host_state.wav_failed || host_state.wav_full || n <= 0) return;
    if (n > 4096) n = 4096;
    uint32_t bytes = uint32_t(n) * 4;
    if (host_state.wav_data_bytes > 0xFFFFFFFFu - 36 - bytes) {
        // The format's 32-bit sizes end here; the file stays valid with what it has.
        fprintf(stderr, "warning: %s has reached the WAV size limit, the rest of the sound is not written\n",
                host_state.wav_path);
        host_state.wav_full = 1;
        return;
    }
    static uint8_t out[4096 * 4];
    for (int i = 0; i < n; i++) {
        put_le16(out + 4 * i, uint16_t(frames[i].left));
        put_le16(out + 4 * i + 2, uint16_t(frames[i].right));
    }
    if (fwrite(out, 1, bytes, host_state.wav_file) != bytes) {
        wav_fail();
        return;
    }
    host_state.wav_data_bytes += bytes;
}

int wav_finish() {
    FILE* f = host_state.wav_file;
    if (!f) return 0;
    // Even after a failed write the header is brought up to what did reach the file.
    if (fflush(f) != 0)
        wav_fail();
    else if (fseek(f, 0, SEEK_SET) != 0 || write_header(f, host_state.wav_data_bytes) != 0)
        // A pipe or a terminal has every sample but cannot go back for the sizes.
        wav_fail("error: cannot rewrite the WAV header of %s\n");
    if (fclose(f) != 0) wav_fail();
    host_state.wav_file = nullptr;
    return host_state.wav_failed ? -1 : 0;
}
