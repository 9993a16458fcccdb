// Placeholder: headless only.
#include "host/host.h"

void host_preinit() {}
int host_init(const char*, int, int, int, const char*) { return 0; }
void set_mute() {}
int wav_open(const char*) { return 0; }
int host_present(const uint32_t*, input_state*) { return 1; }
void host_audio(const audio_frame*, int) {}
void host_shutdown() {}
