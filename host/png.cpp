#include "host/png.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include "bus/crc32.h"

static void put_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// One chunk: length, type, data, CRC over type and data. Returns 0 when every byte went out.
static int write_chunk(FILE* f, const char* type, const uint8_t* data, uint32_t len) {
    uint8_t head[8];
    put_be32(head, len);
    memcpy(head + 4, type, 4);
    uint32_t crc = crc32_update(0xFFFFFFFFu, head + 4, 4);
    crc = crc32_update(crc, data, len);
    uint8_t tail[4];
    put_be32(tail, ~crc);
    int ok = fwrite(head, 1, 8, f) == 8;
    if (len) ok &= fwrite(data, 1, len, f) == len;
    ok &= fwrite(tail, 1, 4, f) == 4;
    return ok ? 0 : -1;
}

int write_png(const char* path, const uint32_t* pixels, int width, int height) {
    if (!path || !pixels || width <= 0 || height <= 0) return -1;
    // The IDAT length is a 32-bit field; refuse pictures whose stream would not fit.
    uint64_t s64 = (3ull * uint64_t(width) + 1) * uint64_t(height);
    uint64_t blocks64 = s64 == 0 ? 1 : (s64 + 65534) / 65535;
    if (s64 + 5 * blocks64 + 6 > 0x7FFFFFFFull) return -1;
    size_t s = size_t(s64), blocks = size_t(blocks64);

    FILE* f = fopen(path, "wb");
    if (!f) return -1;

    uint8_t* image = static_cast<uint8_t*>(malloc(s));
    uint8_t* stream = static_cast<uint8_t*>(malloc(s + 5 * blocks + 6));
    int ok = image && stream;

    if (ok) {
        static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        uint8_t ihdr[13];
        put_be32(ihdr, uint32_t(width));
        put_be32(ihdr + 4, uint32_t(height));
        ihdr[8] = 8;   // bit depth
        ihdr[9] = 2;   // RGB
        ihdr[10] = 0;  // deflate
        ihdr[11] = 0;  // adaptive filtering, every row filter 0
        ihdr[12] = 0;  // no interlace
        ok = fwrite(signature, 1, 8, f) == 8 && write_chunk(f, "IHDR", ihdr, 13) == 0;
    }

    if (ok) {
        uint8_t* p = image;
        for (int y = 0; y < height; y++) {
            *p++ = 0;
            const uint32_t* row = pixels + size_t(y) * size_t(width);
            for (int x = 0; x < width; x++) {
                uint32_t c = row[x];
                *p++ = uint8_t(c >> 16);
                *p++ = uint8_t(c >> 8);
                *p++ = uint8_t(c);
            }
        }

        uint8_t* q = stream;
        *q++ = 0x78;
        *q++ = 0x01;
        uint32_t a = 1, b = 0;
        size_t done = 0;
        while (done < s) {
            size_t n = s - done > 65535 ? 65535 : s - done;
            *q++ = done + n == s ? 0x01 : 0x00;
            *q++ = uint8_t(n);
            *q++ = uint8_t(n >> 8);
            *q++ = uint8_t(~n);
            *q++ = uint8_t(~n >> 8);
            for (size_t i = 0; i < n; i++) {
                uint8_t v = image[done + i];
                *q++ = v;
                a = (a + v) % 65521;
                b = (b + a) % 65521;
            }
            done += n;
        }
        put_be32(q, (b << 16) | a);
        q += 4;
        ok = write_chunk(f, "IDAT", stream, uint32_t(q - stream)) == 0;
    }

    if (ok) ok = write_chunk(f, "IEND", nullptr, 0) == 0;
    free(image);
    free(stream);
    struct stat st;
    int regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    if (fclose(f) != 0) ok = 0;
    if (!ok) {
        // A partial screenshot would look like a good one to whoever opens it later;
        // only a plain file is removed (never /dev/full or a pipe).
        if (regular) remove(path);
        return -1;
    }
    return 0;
}
